#!/usr/bin/env bash
# Writes the seed inputs and the dictionary of one fuzz target:
#   makeseeds.sh NAME FOLDER   (FOLDER.dict beside FOLDER)
# Seeds are made here rather than kept as files, one printf each.
set -euo pipefail
name=$1 folder=$2
rm -rf "$folder"
mkdir -p "$folder"
count=0
seed() {
    count=$((count + 1))
    printf -- "$1" >"$folder/seed$count"
}
dict() {
    printf '%s\n' "$@" >"$folder.dict"
}

# Characters the page host carries specially: just below, at both ends of and
# just above U+10FE80..U+10FEFF, in UTF-8.
below='\xf4\x8f\xb9\xbf' first='\xf4\x8f\xba\x80' last='\xf4\x8f\xbb\xbf' above='\xf4\x8f\xbc\x80'
names=(
    '/home/ann/Videos/clip.flv'
    'car\rret.flv' 'two\r\nlines.flv' 'new\nline.flv' '\x01\x02\x1f\x7f.flv' 'tab\tand space .flv'
    'stray \x80\xfe\xff.flv' 'cut \xc3.flv' 'overlong \xc0\xaf.flv' 'surrogate \xed\xa0\x80.flv'
    "near $below$first$last$above.flv" "$first" "$last\r" 'caf\xc3\xa9 \xe6\x98\xa0\xe7\x94\xbb.flv'
    'a&b;c&amp;d&#39;e&lt;.flv' "q'u\"o<t>e.flv" '100%% #1 ?x=y.flv' 'a&autoStart=false&b.flv' '&autoStart=true'
    'http://example.com/a.flv?x=1&y=2#frag' 'HTTP://Example.com/A.FLV' 'rtmp://host/app/stream'
    'relative/clip.flv' '-' '--x.flv' '\xef\xbf\xbd' '\xef\xbf\xbe\xef\xbf\xbf'
)

case $name in
textlistfile)
    seed ''
    seed '/home/ann/a.flv\r\n'
    seed 'one\rtwo\nthree\r\n\r\nfour'
    seed '\n\r\r\n\n'
    seed 'before\0after\r\n'
    seed 'caf\xc3\xa9\r\n\xff\xfe\r\nplain\r\n'
    for text in "${names[@]}"; do seed "$text\r\n"; done
    dict '"\x0d"' '"\x0a"' '"\x0d\x0a"' '"\x00"' '"\xff"' '"\xc3\xa9"' "\"$first\"" "\"$last\""
    ;;
hostedpage)
    for text in "${names[@]}"; do seed "$text"; done
    seed "<HTML><CENTER>\r\n<BODY BGCOLOR='#000000'>\r\n<TABLE><TR><TD>\r\n<object type='application/x-shockwave-flash' width='500' height='395'\r\nwmode='transparent' data='flvplayer.swf?file=/a/b.flv&amp;autoStart=true'>\r\n<param name='movie' value='flvplayer.swf?file=/a/b.flv&amp;autoStart=true' />\r\n</object>\r\n</TD></TR></TABLE>\r\n</BODY></HTML>\r\n"
    seed "<object type='APPLICATION/X-SHOCKWAVE-FLASH' width=' 12px' height='50%%'><param name='MOVIE' value='flvplayer.swf?autoStart=false&file=x'></object>"
    seed "<body bgcolor='red'><object type='application/x-shockwave-flash' data='other.swf?file=x'></object><object type='application/x-shockwave-flash' data='flvplayer.swf?file=&#x10FE80;&#13;'></object>"
    seed "<object type='application/x-shockwave-flash' width='99999999999999' data='flvplayer.swf?file=a&autoStart=true&autoStart=x'></object>"
    dict '"\x0d"' '"\x0a"' '"\x0d\x0a"' '"&amp;"' '"&#13;"' '"&#x10FE80;"' '"&autoStart="' '"file="' '"flvplayer.swf?"' \
        '"<object"' '"data=\x27"' '"\x27>"' '"\xff"' "\"$below\"" "\"$first\"" "\"$last\"" "\"$above\""
    ;;
pathparts)
    for text in "${names[@]}"; do seed "$text"; done
    seed '://'
    seed '1ab://x'
    seed 'a+b.c-d://x/y/'
    seed '/a://b/c.flv'
    seed 'C:\\Videos\\x.flv'
    dict '"://"' '"/"' '"http"' '"\xff"' "\"$first\""
    ;;
flvtagscan)
    # Small FLVs from ffmpeg, each behind the claims that come with it (see
    # fuzz_flvtagscan.cpp): size, seconds, target ms, offset, little-endian.
    made=$(mktemp -d)
    trap 'rm -rf "$made"' EXIT
    movie() {
        ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=size=16x16:rate=5:duration=1 \
            -f lavfi -i sine=sample_rate=11025:duration=1 -ar 11025 -ac 1 -shortest "$@" -f flv "$made/movie.flv"
    }
    flvseed() { # size seconds target offset [first byte of the movie to take]
        count=$((count + 1))
        perl -e 'print pack("q<d<q<L<", @ARGV)' -- "$1" "$2" "$3" "$4" >"$folder/seed$count"
        tail -c +"${5:-1}" "$made/movie.flv" >>"$folder/seed$count"
    }
    for codecs in '-c:v libx264 -g 3 -c:a aac -b:a 8k' '-c:v flv -g 3 -c:a libmp3lame -b:a 8k' \
        '-c:v flashsv -g 3 -c:a adpcm_swf' '-c:v libx264 -g 3 -an -flvflags add_keyframe_index' \
        '-vn -c:a nellymoser'; do
        # shellcheck disable=SC2086 # the codec options are words
        movie $codecs
        size=$(stat -c %s "$made/movie.flv")
        flvseed "$size" 1 500 0
        flvseed "$size" 1 100000 0
        flvseed 1099511627776 60 48000 0
        flvseed 9223372036854775807 nan -1 0
        flvseed "$size" inf 9223372036854775807 0
        flvseed "$size" 0 500 400 401
    done
    dict '"FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00"' '"\x12"' '"\x09"' '"\x08"' '"\x17\x00"' '"\x17\x01"' \
        '"\x27\x01"' '"\xaf\x00"' '"\xaf\x01"' '"\x02\x00\x0aonMetaData"' '"\x00\x09keyframes"' \
        '"\x00\x0dfilepositions"' '"\x00\x00\x09"' '"\xff\xff\xff"' '"\x7f\xf8\x00\x00\x00\x00\x00\x00"'
    ;;
httpanswer)
    seed '206 100 0\nContent-Range: bytes 100-199/5000\nContent-Length: 100\n'
    seed '206 0 0\nContent-Range: bytes 0-99/*\n'
    seed '200 0 0\nContent-Length: 5000\n'
    seed '200 7 0\n'
    seed '302 0 4\nLocation: ../b/c.flv?x=1\n'
    seed '307 0 0\nLocation: file:///etc/passwd\n'
    seed '200 0 0\nContent-Encoding: gzip\n'
    seed '100 0 0\n'
    seed '416 9000 0\nContent-Range: bytes */5000\n'
    dict '"Content-Range: bytes "' '"Location: "' '"Content-Length: "' '"Content-Encoding: "' '"/*"' \
        '"999999999999999999"' '"9223372036854775807"' '"https://"' '"//"' '"206 "' '"200 "' '"30"'
    ;;
*)
    echo "makeseeds.sh: no seeds for '$name'" >&2
    exit 2
    ;;
esac

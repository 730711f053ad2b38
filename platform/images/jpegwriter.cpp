/*
 * Compresses an RGB888 copy of a picture to JPEG in memory with libjpeg. EncodeJpeg() holds what
 * has to be released, and Compress() makes the calls that may fail. On an error LeaveOnError()
 * jumps back into Compress(), which returns false, so success and failure reach the same clean-up.
 */
#include "platform/images/jpegwriter.h"

#include <QImage>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {

struct ErrorManager {
    // Has to stay the first member: libjpeg knows only this part, and the casts from its address
    // back to ErrorManager rely on both starting at the same place.
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

// libjpeg's own handler would end the process.
[[noreturn]] void LeaveOnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->escape, 1);
}

void KeepQuiet(j_common_ptr) {}

// False when libjpeg gave up. longjmp skips destructors, so nothing in here
// may own a resource.
bool Compress(jpeg_compress_struct& cinfo, const QImage& rgb, int quality, unsigned char** buffer,
              unsigned long* size)
{
    // setjmp() returns 0 when called directly and 1 when LeaveOnError() jumps here. It has to come
    // before the first libjpeg call that can fail.
    if (setjmp(reinterpret_cast<ErrorManager*>(cinfo.err)->escape))
        return false;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        // Moves next_scanline on, which ends the loop.
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

} // namespace

QByteArray EncodeJpeg(const QImage& picture, int quality)
{
    if (picture.isNull())
        return {};
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // Zeroed, so that jpeg_destroy_compress() can run even when jpeg_create_compress() failed
    // early.
    jpeg_compress_struct cinfo{};
    ErrorManager errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = LeaveOnError;
    errors.base.output_message = KeepQuiet;
    // Starting from null makes libjpeg allocate the output itself. Destroying cinfo does not
    // release that memory, hence the separate free() once the bytes are copied.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    QByteArray bytes;
    if (Compress(cinfo, rgb, quality, &buffer, &size))
        bytes = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

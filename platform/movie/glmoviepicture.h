#pragma once

#include <QOpenGLWidget>

#include <atomic>
#include <memory>

class GlMovieRenderer;
class MoviePlayer;

// A movie's picture drawn by libmpv's OpenGL renderer into this widget's
// framebuffer, letterboxed on black. Menus and widgets over it, and grabs of
// its window, show it as Qt composes OpenGL widgets.
class GlMoviePicture : public QOpenGLWidget {
    Q_OBJECT

public:
    GlMoviePicture(MoviePlayer& player, QWidget* parent);
    // Frees the renderer with the GL context current, before the player goes.
    ~GlMoviePicture() override;

    // The GL context stopped working (lost with its GPU, say): the movie
    // fails and the movies after it draw in software.
    Q_INVOKABLE void contextFailed(const QString& why);

signals:
    // The first video frame has been drawn.
    void firstFrameDrawn();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void makeRenderer();
    void freeRenderer();
    void takeUpdate();

    MoviePlayer& m_player;
    std::unique_ptr<GlMovieRenderer> m_renderer;
    std::atomic<bool> m_updateQueued = false;
    bool m_newFrame = false;
    bool m_firstFrameDrawn = false;
    bool m_failed = false;
};

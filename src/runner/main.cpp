// nuvaro: the program. It creates the application object and the one main window, registers the
// platform services, loads the application library from the data folder beside the executable,
// runs its entry and then the event loop.

#include "platform/app_host.h"
#include "platform/platform_services.h"
#include "platform/title_bar_theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringDecoder>

#include <clocale>
#include <cstdio>

namespace {

// Arguments after the program path; one that is not valid UTF-8 becomes an empty text.
QStringList entryArguments(int argc, char** argv)
{
    QStringList out;
    for (int i = 1; i < argc; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(argv[i]));
        if (decoder.hasError())
            text.clear();
        out << text;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt Quick draws with OpenGL: the video output renders through libmpv's OpenGL render API.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The video output renders in a context of its own whose textures the scene draws directly.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setOrganizationName(QStringLiteral("org.quillbay"));
    QCoreApplication::setApplicationName(QStringLiteral("Nuvaro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NUVARO_VERSION_TEXT));

    QGuiApplication app(argc, argv);
    // libmpv needs the C locale for numbers; Qt has set the locale from the environment by now.
    std::setlocale(LC_NUMERIC, "C");

    QQuickView view;
    view.setTitle(QStringLiteral("nuvaro"));
    view.setColor(QColor(0x07, 0x17, 0x19));  // the dark background: the first frame is never white
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setGeometry(10, 10, 1280, 720);
    view.create();
    if (!view.handle()) {
        std::fprintf(stderr, "nuvaro: the main window could not be created\n");
        return 1;
    }

    nuvaro::platform::TitleBarTheme titleBar(&view);
    titleBar.apply();

    nuvaro::platform::registerPlatformServices(&view);

    const QString libraryPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so"));
    QLibrary library(libraryPath);
    if (!library.load()) {
        std::fprintf(stderr, "nuvaro: the application library could not be loaded: %s\n",
                     qPrintable(library.errorString()));
        return 1;
    }
    auto entry = reinterpret_cast<nuvaro::platform::AppEntryFunction>(library.resolve(nuvaro::platform::appEntrySymbol));
    if (!entry) {
        std::fprintf(stderr, "nuvaro: the application library has no entry point\n");
        return 1;
    }

    nuvaro::platform::AppHost host;
    host.view = &view;
    host.arguments = entryArguments(argc, argv);
    if (!entry(&host)) {
        std::fprintf(stderr, "nuvaro: the application could not be started\n");
        return 1;
    }

    // The scene is loaded and the window clears to the dark background, so it can show now.
    view.show();
    const int code = app.exec();
    // The library stays loaded until the process ends: its objects may outlive the loop.
    return code == 0 ? 0 : code;
}

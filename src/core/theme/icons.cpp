#include "core/theme/icons.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include "core/logging/log_categories.h"

namespace ostrim::Icons {

namespace {

const QString kFamily = QStringLiteral("Material Icons");

// Where the font is found: beside the program (Windows builds ship it), then Debian's copy.
QStringList fontPaths()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/MaterialIcons-Regular.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")};
}

bool loadFont()
{
    static const bool loaded = [] {
        // The system's own fonts are read first: a font added before them loses to a system
        // copy of the same family and style, and Debian also installs this family as WOFF and
        // WOFF2, which the font engine would then unpack from scratch on every start.
        QFontDatabase::families();
        for (const QString& path : fontPaths()) {
            if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) {
                return true;
            }
        }
        qCWarning(lcTheme) << "[Icons] Material Icons font not found";
        return false;
    }();
    return loaded;
}

// Names the views use whose glyph is called differently in the font.
const QHash<QString, QString>& renamed()
{
    static const QHash<QString, QString> map{
        {QStringLiteral("hashtag"), QStringLiteral("tag")},
        {QStringLiteral("server"), QStringLiteral("dns")},
        {QStringLiteral("at_sign"), QStringLiteral("alternate_email")},
        {QStringLiteral("three_dots"), QStringLiteral("more_horiz")},
    };
    return map;
}

// The font draws a name as one glyph when it knows it (a ligature).
bool isGlyph(const QString& name)
{
    static QHash<QString, bool> known;
    auto it = known.find(name);
    if (it != known.end()) {
        return *it;
    }
    QTextLayout layout(name, font(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        glyphs += int(run.glyphIndexes().size());
    }
    const bool single = glyphs == 1;
    known.insert(name, single);
    return single;
}

} // namespace

QFont font(int pixelSize)
{
    loadFont();
    QFont f(kFamily);
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

bool available() { return loadFont(); }

QString glyphName(const QString& name)
{
    if (auto it = renamed().find(name); it != renamed().end()) {
        return *it;
    }
    static const QLatin1String suffixes[] = {QLatin1String("_rounded"), QLatin1String("_outlined"),
                                             QLatin1String("_sharp"), QLatin1String("_outline")};
    QString base = name;
    // Strip style suffixes until the font knows the name ("person_outline_rounded" stops at
    // "person_outline", which is a glyph of its own).
    for (bool stripped = true; stripped && !isGlyph(base);) {
        stripped = false;
        for (const auto& suffix : suffixes) {
            if (base.endsWith(suffix)) {
                base.chop(suffix.size());
                stripped = true;
                break;
            }
        }
    }
    if (auto it = renamed().find(base); it != renamed().end()) {
        return *it;
    }
    return base;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color)
{
    const int size = int(std::min(rect.width(), rect.height()));
    if (size <= 0) {
        return;
    }
    painter.save();
    painter.setFont(font(size));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, glyphName(name));
    painter.restore();
}

QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio)
{
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(0, 0, size, size), name, color);
    return pm;
}

QIcon icon(const QString& name, const QColor& color, int size)
{
    QIcon result;
    result.addPixmap(pixmap(name, color, size, 1.0));
    result.addPixmap(pixmap(name, color, size, 2.0));
    return result;
}

} // namespace ostrim::Icons

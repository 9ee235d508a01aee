#include "assetimageprovider.h"

#include "core/palette.h"
#include "core/theme/themetable.h"

#include <QFile>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcPictures)
Q_LOGGING_CATEGORY(lcPictures, "lumivane")

namespace {

QColor shade(Swatch swatch, int shade)
{
    return QColor(swatchColor(swatch, shade));
}

// Light swatches (geo's yellow) are drawn darker so white glyphs and
// initials stay legible on them.
bool pale(Swatch swatch)
{
    return swatch == Swatch::Yellow || swatch == Swatch::Lime || swatch == Swatch::Amber;
}

// The drawing's SVG with its one-colour parts ("currentColor") in the tint.
QByteArray svgSource(const QString &stem, const QColor &tint)
{
    QFile file(QStringLiteral(":/Lumivane/assets/images/drawn/") + stem + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    svg.replace("currentColor", tint.name(QColor::HexRgb).toLatin1());
    return svg;
}

bool drawSvg(QPainter &p, const QString &stem, const QColor &tint, const QRectF &box, qreal opacity = 1.0)
{
    QSvgRenderer renderer(svgSource(stem, tint));
    if (!renderer.isValid())
        return false;
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    p.save();
    p.setOpacity(opacity);
    renderer.render(&p, box);
    p.restore();
    return true;
}

QRectF centredSquare(const QRectF &r, qreal side)
{
    return QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
}

// Largest pixel size, stepping down by a tenth from `cap`, at which `fits`
// holds for the font.
template <typename Fits>
QFont largestFittingFont(qreal cap, bool bold, Fits fits)
{
    QFont font;
    font.setBold(bold);
    qreal px = std::max<qreal>(1, cap);
    for (int i = 0; i < 24; ++i) {
        font.setPixelSize(std::max(1, int(px)));
        if (fits(font))
            break;
        px *= 0.9;
    }
    return font;
}

// Largest pixel size at which `text` fits `box` on one line, capped at `cap`.
QFont fittedFont(const QString &text, const QRectF &box, qreal cap, bool bold)
{
    return largestFittingFont(cap, bold, [&](const QFont &font) {
        const QFontMetricsF m(font);
        return m.horizontalAdvance(text) <= box.width() && m.height() <= box.height() * 1.05;
    });
}

// Largest pixel size at which `text`, wrapped at word (or, in Chinese and
// Japanese, at character) boundaries, fits `box`; capped at `cap`.
QFont fittedWrappedFont(const QString &text, const QRectF &box, qreal cap, bool bold)
{
    return largestFittingFont(cap, bold, [&](const QFont &font) {
        const QRectF needed = QFontMetricsF(font).boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, text);
        return needed.width() <= box.width() && needed.height() <= box.height() * 1.05;
    });
}

// A caption shrunk to fit under 9 px is left out: the picture's place names
// what it shows beside it (picker rows, the set cards' captions), and a smear
// of letters reads as broken.
bool readableCaption(const QString &text, const QFont &font)
{
    return !text.isEmpty() && font.pixelSize() >= 9;
}

// Text with a soft dark outline so it reads on any tint.
void drawLegibleText(QPainter &p, const QRectF &box, const QString &text, const QFont &font, const QColor &colour,
                     qreal shadow)
{
    p.save();
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 70));
    p.drawText(box.translated(0, shadow), Qt::AlignCenter, text);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

void drawStars(QPainter &p, const QPointF &centre, qreal starSize, int count, const QColor &colour)
{
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const qreal r = (i % 2 == 0 ? 0.5 : 0.22) * starSize;
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(r * std::cos(a), r * std::sin(a));
        i == 0 ? star.moveTo(pt) : star.lineTo(pt);
    }
    star.closeSubpath();
    const qreal gap = starSize * 1.05;
    const qreal x0 = centre.x() - gap * (count - 1) / 2;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int i = 0; i < count; ++i)
        p.drawPath(star.translated(x0 + i * gap, centre.y()));
    p.restore();
}

void drawElement(QPainter &p, const PictureDesign &design, const QRectF &r)
{
    const QRectF disc = centredSquare(r, std::min(r.width(), r.height()));
    QRadialGradient fill(disc.center() - QPointF(disc.width() * 0.18, disc.height() * 0.22), disc.width() * 0.75);
    fill.setColorAt(0, shade(design.swatch, pale(design.swatch) ? 600 : 300));
    fill.setColorAt(1, shade(design.swatch, pale(design.swatch) ? 900 : 800));
    p.setPen(QPen(QColor(255, 255, 255, 200), disc.width() * 0.035));
    p.setBrush(fill);
    const qreal inset = disc.width() * 0.02;
    p.drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
    drawSvg(p, design.glyph, Qt::white, centredSquare(disc, disc.width() * 0.62));
}

void drawWeapon(QPainter &p, const PictureDesign &design, const QRectF &r, const Translations &tr)
{
    const qreal side = std::min(r.width(), r.height());
    const QRectF card = centredSquare(r, side);
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0, shade(design.swatch, 300));
    fill.setColorAt(1, shade(design.swatch, 800));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(card, side * 0.12, side * 0.12);
    // A soft light behind the glyph.
    QRadialGradient glow(card.center() - QPointF(0, side * 0.08), side * 0.42);
    glow.setColorAt(0, QColor(255, 255, 255, 90));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(glow);
    p.drawRoundedRect(card, side * 0.12, side * 0.12);

    const QString text = design.captionKey.isEmpty() ? QString() : tr.tr(design.captionKey);
    const QRectF textBox = captionBox(design, r.size()).translated(r.topLeft());
    const QFont font = fittedFont(text, textBox, side * 0.11, true);
    const bool caption = !textBox.isEmpty() && readableCaption(text, font);
    const QRectF glyphBox = caption ? QRectF(card.left(), card.top() + side * 0.06, side, side * 0.58)
                                    : card.adjusted(side * 0.16, side * 0.12, -side * 0.16, -side * 0.2);
    drawSvg(p, design.glyph, Qt::white, centredSquare(glyphBox, std::min(glyphBox.width(), glyphBox.height())));
    const qreal starY = caption ? card.top() + side * 0.7 : card.bottom() - side * 0.12;
    if (design.stars > 0)
        drawStars(p, QPointF(card.center().x(), starY), side * (caption ? 0.1 : 0.13), design.stars, QColor(0xFF, 0xE0, 0x82));
    if (caption) {
        const QRectF band(card.left(), card.top() + side * 0.78, side, side * 0.22);
        QPainterPath clip;
        clip.addRoundedRect(card, side * 0.12, side * 0.12);
        p.save();
        p.setClipPath(clip);
        p.fillRect(band, QColor(0, 0, 0, 60));
        p.restore();
        drawLegibleText(p, textBox, text, font, Qt::white, side * 0.008);
    }
}

void drawSet(QPainter &p, const PictureDesign &design, const QRectF &r, const Translations &tr)
{
    const qreal side = std::min(r.width(), r.height());
    const QRectF card = centredSquare(r, side);
    QRadialGradient fill(card.center() - QPointF(0, side * 0.1), side * 0.7);
    fill.setColorAt(0, shade(design.swatch, 50));
    fill.setColorAt(1, shade(design.swatch, 200));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(card, side * 0.12, side * 0.12);
    const QString text = design.captionKey.isEmpty() ? QString() : tr.tr(design.captionKey);
    // One line under the glyph where the name fits at 11 px or more; on a
    // card drawn small (the artifact box on a phone) two lines where they
    // give larger letters, under a smaller glyph, since the card is the only
    // place the page names the set.
    const QRectF oneLine(card.left() + side * 0.05, card.top() + side * 0.76, side * 0.9, side * 0.2);
    const QRectF twoLines(card.left() + side * 0.04, card.top() + side * 0.62, side * 0.92, side * 0.35);
    QFont font = fittedFont(text, oneLine, side * 0.1, true);
    QRectF textBox = oneLine;
    int flags = Qt::AlignCenter;
    QString shownText = text;
    if (font.pixelSize() < 11) {
        QFont wrapped = fittedWrappedFont(text, twoLines, side * 0.13, true);
        // A name written without spaces (Chinese, Japanese) wraps at any
        // character, which can leave one alone on the second line: halved
        // by hand, it reads better wherever that is as large.
        QString halves;
        if (!text.contains(u' ') && text.size() > 3) {
            halves = text.left((text.size() + 1) / 2) + u'\n' + text.mid((text.size() + 1) / 2);
            const QFont halved = fittedWrappedFont(halves, twoLines, side * 0.13, true);
            if (halved.pixelSize() >= wrapped.pixelSize())
                wrapped = halved;
            else
                halves.clear();
        }
        if (wrapped.pixelSize() > font.pixelSize()) {
            font = wrapped;
            textBox = twoLines;
            flags |= Qt::TextWordWrap;
            if (!halves.isEmpty())
                shownText = halves;
        }
    }
    const bool caption = readableCaption(text, font);
    const QRectF glyphBox = !caption ? card.adjusted(side * 0.14, side * 0.14, -side * 0.14, -side * 0.14)
                            : textBox == oneLine ? QRectF(card.left(), card.top() + side * 0.06, side, side * 0.66)
                                                 : QRectF(card.left(), card.top() + side * 0.05, side, side * 0.56);
    drawSvg(p, design.glyph, shade(design.swatch, design.shade), centredSquare(glyphBox, std::min(glyphBox.width(), glyphBox.height()) * 0.92));
    if (caption) {
        p.setFont(font);
        p.setPen(shade(design.swatch, 900));
        p.drawText(textBox, flags, shownText);
    }
}

// Where along a gradient from `from` to `to` (0 at from, 1 at to) the box's
// corners fall: the range of the gradient the box spans.
std::pair<qreal, qreal> spanAlong(const QPointF &from, const QPointF &to, const QRectF &box)
{
    const QPointF axis = to - from;
    const qreal length2 = QPointF::dotProduct(axis, axis);
    qreal lo = 1;
    qreal hi = 0;
    for (const QPointF &corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        const qreal t = QPointF::dotProduct(corner - from, axis) / length2;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    lo = std::clamp<qreal>(lo, 0, 1);
    return {lo, std::clamp<qreal>(hi, lo, 1)};
}

void drawCharacter(QPainter &p, const PictureDesign &design, const QRectF &r, const Translations &tr)
{
    const bool splash = design.kind == PictureKind::CharacterSplash;
    const QPointF from = r.topLeft();
    const QPointF to = splash ? r.bottomLeft() + QPointF(r.width() * 0.4, 0) : r.bottomRight();
    QLinearGradient fill(from, to);
    // Light to dark, holding one colour across the band the initials take
    // (whether or not this picture shows them), so one ink reads on all of it.
    const QColor ground(initialsGround(design.swatch));
    const auto [bandStart, bandEnd] = spanAlong(from, to, initialsArea(design, r.size()));
    fill.setColorAt(0, shade(design.swatch, pale(design.swatch) ? 500 : 200));
    fill.setColorAt(bandStart, ground);
    fill.setColorAt(bandEnd, ground);
    fill.setColorAt(1, shade(design.swatch, pale(design.swatch) ? 900 : 800));
    p.fillRect(r, fill);
    // A soft light from the upper left; it only lightens the band, where the
    // ink is dark.
    const QColor ink(initialsInk(design.swatch));
    const bool whiteInk = ink == QColor(Qt::white);
    if (!whiteInk) {
        QRadialGradient glow(QPointF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.2),
                             std::max(r.width(), r.height()) * 0.7);
        glow.setColorAt(0, QColor(255, 255, 255, 110));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(r, glow);
    }

    if (!design.watermark.isEmpty()) {
        // The element's glyph, faint, at a corner that the initials may
        // cross: in the colour away from the ink, so it only adds contrast.
        const QColor mark = whiteInk ? QColor(Qt::black) : QColor(Qt::white);
        if (splash) {
            const qreal side = std::min(r.width() * 1.1, r.height() * 0.6);
            drawSvg(p, design.watermark, mark, QRectF(r.right() - side * 0.8, r.bottom() - side * 0.85, side, side),
                    whiteInk ? 0.1 : 0.16);
        } else {
            const qreal side = std::min(r.width(), r.height()) * 0.62;
            drawSvg(p, design.watermark, mark, QRectF(r.right() - side * 0.8, r.bottom() - side * 0.8, side, side),
                    whiteInk ? 0.14 : 0.22);
        }
    }
    const QRectF box = initialsBox(design, r.size());
    if (box.isEmpty())
        return;
    const QString initials = initialsShown(design, tr);
    const QFont font = fittedFont(initials, box, box.height() * (splash ? 0.9 : 0.62), true);
    if (whiteInk) {
        drawLegibleText(p, box, initials, font, ink, box.height() * (splash ? 0.03 : 0.025));
    } else {
        p.save();
        p.setFont(font);
        p.setPen(ink);
        p.drawText(box, Qt::AlignCenter, initials);
        p.restore();
    }
}

QSize defaultSize(const PictureDesign &design)
{
    switch (design.kind) {
    case PictureKind::CharacterSplash: return {540, 960};
    case PictureKind::Artwork: return design.glyph == QLatin1String("showcase_logo") ? QSize(480, 96) : QSize(512, 512);
    case PictureKind::Piece:
    case PictureKind::Element: return {128, 128};
    default: return {256, 256};
    }
}

// A neutral picture tile for a key no rule knows: never its file name.
QImage plainTile(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xEC, 0xEF, 0xF1));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(size.width(), size.height());
    const QRectF r = centredSquare(QRectF(QPointF(0, 0), QSizeF(size)), side * 0.5);
    p.setPen(QPen(QColor(0x90, 0xA4, 0xAE), side * 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, side * 0.05, side * 0.05);
    QPainterPath hills;
    hills.moveTo(r.left(), r.bottom() - r.height() * 0.2);
    hills.lineTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.45);
    hills.lineTo(r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.3);
    hills.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.6);
    hills.lineTo(r.right(), r.bottom() - r.height() * 0.15);
    p.drawPath(hills);
    p.drawEllipse(QPointF(r.left() + r.width() * 0.72, r.top() + r.height() * 0.27), side * 0.04, side * 0.04);
    return image;
}

} // namespace

QString initialsShown(const PictureDesign &design, const Translations &tr)
{
    if (design.nameKey.isEmpty())
        return {};
    QStringList rivals;
    for (const QString &key : design.rivalKeys)
        rivals.append(tr.tr(key));
    return initialsAmong(tr.tr(design.nameKey), rivals);
}

QRectF initialsArea(const PictureDesign &design, const QSizeF &size)
{
    const QRectF r(QPointF(0, 0), size);
    switch (design.kind) {
    case PictureKind::Character: return centredSquare(r, std::min(r.width(), r.height()) * 0.78);
    case PictureKind::CharacterSplash:
        if (design.initialsBand) {
            const auto [top, bottom] = *design.initialsBand;
            return QRectF(r.width() * 0.06, r.height() * top, r.width() * 0.88, r.height() * (bottom - top));
        }
        // Around a third of the way down, for a place that names no band.
        return QRectF(r.width() * 0.12, r.height() * 0.25, r.width() * 0.76, r.height() * 0.18);
    default: return {};
    }
}

QRectF initialsBox(const PictureDesign &design, const QSizeF &size)
{
    return design.nameKey.isEmpty() ? QRectF() : initialsArea(design, size);
}

QString initialsGround(Swatch swatch)
{
    return swatchColor(swatch, pale(swatch) ? 700 : 400);
}

QString initialsInk(Swatch swatch)
{
    return textOn(initialsGround(swatch));
}

QRectF captionBox(const PictureDesign &design, const QSizeF &size)
{
    const QRectF card = centredSquare(QRectF(QPointF(0, 0), size), std::min(size.width(), size.height()));
    const qreal side = card.width();
    if (design.captionKey.isEmpty())
        return {};
    switch (design.kind) {
    case PictureKind::Weapon:
        return side < 120 ? QRectF() : QRectF(card.left() + side * 0.05, card.top() + side * 0.8, side * 0.9, side * 0.18);
    // The room of its one or two lines (drawSet).
    case PictureKind::ArtifactSet: return QRectF(card.left() + side * 0.04, card.top() + side * 0.62, side * 0.92, side * 0.35);
    default: return {};
    }
}

QImage drawPicture(const PictureDesign &design, const QSize &size, const Translations &tr)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    switch (design.kind) {
    case PictureKind::Element: drawElement(p, design, r); break;
    case PictureKind::Weapon: drawWeapon(p, design, r, tr); break;
    case PictureKind::ArtifactSet: drawSet(p, design, r, tr); break;
    case PictureKind::Piece:
        drawSvg(p, design.glyph, shade(design.swatch, design.shade), centredSquare(r, std::min(r.width(), r.height()) * 0.9));
        break;
    case PictureKind::Character:
    case PictureKind::CharacterSplash: drawCharacter(p, design, r, tr); break;
    case PictureKind::Artwork: drawSvg(p, design.glyph, Qt::white, r); break;
    }
    return image;
}

AssetImageProvider::AssetImageProvider(PictureRule rule, QString langDir)
    : QQuickImageProvider(QQuickImageProvider::Image), m_rule(std::move(rule)), m_langDir(std::move(langDir))
{
}

QString AssetImageProvider::resourcePath(const QString &id)
{
    QString clean = id.section(u'?', 0, 0);
    if (clean.startsWith(QLatin1String("images/")))
        clean = clean.mid(7);
    // Only plain relative names: nothing may climb out of the asset folder.
    if (clean.isEmpty() || clean.contains(QLatin1String("..")) || clean.startsWith(u'/'))
        return {};
    return QStringLiteral(":/Lumivane/assets/images/") + clean;
}

Translations AssetImageProvider::translationsFor(const QString &locale)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_tables.constFind(locale);
    if (it == m_tables.constEnd())
        it = m_tables.insert(locale, loadTranslations(m_langDir, locale));
    return *it;
}

QImage AssetImageProvider::render(const QString &id, const QSize &requestedSize, bool *drawn)
{
    const PictureRequest request = parsePictureId(id);
    const QString &key = request.key;
    const std::optional<PictureDesign> design = pictureForRequest(request, m_rule);
    QSize size = design ? defaultSize(*design) : QSize(128, 128);
    // One side asked: keep the drawing's own proportions.
    if (requestedSize.width() > 0 && requestedSize.height() > 0)
        size = requestedSize;
    else if (requestedSize.width() > 0)
        size = QSize(requestedSize.width(), std::max(1, requestedSize.width() * size.height() / size.width()));
    else if (requestedSize.height() > 0)
        size = QSize(std::max(1, requestedSize.height() * size.width() / size.height()), requestedSize.height());
    // Nothing sensible is larger than a big screen at a high ratio.
    size = size.boundedTo(QSize(4096, 4096));

    if (drawn)
        *drawn = design.has_value();
    if (design)
        return drawPicture(*design, size, translationsFor(request.locale));

    const QString path = resourcePath(key);
    QImage image;
    if (!path.isEmpty() && QFile::exists(path) && image.load(path)) {
        if (drawn)
            *drawn = true;
        return requestedSize.isValid() ? image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation) : image;
    }
    qCInfo(lcPictures) << "no drawing for picture" << key;
    return plainTile(size);
}

QImage AssetImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage image = render(id, requestedSize);
    if (size)
        *size = image.size();
    return image;
}

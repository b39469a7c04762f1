/*
 * Builds every font here from one family name, so the substitutes registered for that name decide
 * which face is drawn where the family itself is missing. A form gets one base font first, then
 * its table of exceptions.
 */
#include "app/winfonts.h"

#include "app/fontfiles.h"

#include <QGroupBox>
#include <QStringList>
#include <QWidget>

namespace tk86 {

namespace {
const QString& SongTi() {
    static const QString name = QStringLiteral("宋体");
    return name;
}
} // namespace

void InstallFontSubstitutes() {
    ReadFontFilesUnmapped();
    static const QStringList faces = {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                      QStringLiteral("Noto Sans CJK SC")};
    // insertSubstitutions appends to what is already registered, so without this removal older
    // entries would stay ahead of these faces.
    QFont::removeSubstitutions(SongTi());
    QFont::insertSubstitutions(SongTi(), faces);
}

QFont SongFont(double pointSize, bool bold) {
    QFont font(SongTi());
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void ApplyFonts(QWidget* form, double formPointSize, std::span<const FontSetting> table) {
    const QFont formFont = SongFont(formPointSize);
    form->setFont(formFont);
    for (QWidget* child : form->findChildren<QWidget*>()) {
        QWidget* holder = child->parentWidget();
        const bool isControl = holder == form || qobject_cast<QGroupBox*>(holder) != nullptr;
        // Unnamed widgets, and those nested in holders other than the form or a group box, are not
        // set here.
        if (isControl && !child->objectName().isEmpty()) child->setFont(formFont);
    }
    // Runs after the loop above, which would otherwise overwrite these fonts; a name not found is
    // skipped.
    for (const FontSetting& setting : table) {
        if (auto* control = form->findChild<QWidget*>(QString::fromUtf8(setting.name)))
            control->setFont(SongFont(setting.pointSize, setting.bold));
    }
}

} // namespace tk86

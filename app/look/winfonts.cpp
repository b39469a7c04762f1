// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/look/winfonts.h"

#include "assets/assets.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QResource>
#include <QStringList>
#include <QWidget>

namespace tk86 {

namespace {
const QString& SongTi() {
    static const QString name = QStringLiteral("宋体");
    return name;
}

// The program's window fonts, used in place from its resources (none in a build without them).
bool AddWindowFonts() {
    if (!HasWindowFont()) return false;
    for (const char* path : {Assets::SongRegular, Assets::SongBold}) {
        const QResource face(QString::fromLatin1(path));
        // Stored uncompressed: the data is used where it lies in the program, never copied.
        const QByteArray data = face.uncompressedData();
        if (QFontDatabase::addApplicationFontFromData(data) < 0)
            qWarning("tk86: the window font %s could not be loaded", path);
    }
    return true;
}

} // namespace

void InstallFontSubstitutes() {
    static const bool added = AddWindowFonts();
    // The window font covers the program's own texts; anything else a user types or a module
    // sends comes from the full system font after it.
    static const QStringList families = [] {
        QStringList list = {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                            QStringLiteral("Noto Sans CJK SC")};
        if (added) list.insert(1, WindowFace());
        return list;
    }();
    QFont::removeSubstitutions(SongTi());
    QFont::insertSubstitutions(SongTi(), families);
}

bool HasWindowFont() {
    return TK86_WINDOW_FACE != 0;
}

QString WindowFace() {
    return QStringLiteral("TK86 Song");
}

void UseSongAsDefaultFont() {
    InstallFontSubstitutes();
    QFont font = QApplication::font();
    font.setFamilies({SongTi()});
    QApplication::setFont(font);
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
        if (isControl && !child->objectName().isEmpty()) child->setFont(formFont);
    }
    for (const FontSetting& setting : table) {
        if (auto* control = form->findChild<QWidget*>(QString::fromUtf8(setting.name)))
            control->setFont(SongFont(setting.pointSize, setting.bold));
    }
}

} // namespace tk86

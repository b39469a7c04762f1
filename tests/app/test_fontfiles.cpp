// Faces are opened from their files through a reading stream: the same faces and glyphs, and no font
// file mapped into the process, also once the windows have drawn their texts.
#include "app/frmSplash.h"
#include "app/winfonts.h"
#include "appfixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QtTest>

namespace {

const char* const SerifCjk = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";
constexpr FT_Long SerifCjkSc = 2; // the collection's face for simplified Chinese

int OpenDescriptors() {
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot).size());
}

// Font files this process has mapped, from /proc/self/maps.
QStringList MappedFontFiles() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable map yields a one-entry list instead of an empty one, so the checks for no
    // mapped font fail rather than pass unseen.
    if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("<maps unreadable>")};
    QStringList found;
    // Files under /proc report size 0, so the whole text is read first and then split, not read
    // line by line until an end derived from the size.
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The path runs from the first slash to the end of the line. Anonymous regions and names
        // like [heap] have no slash; the test for an index of at least 0 drops them.
        const QByteArray path = line.mid(line.indexOf('/'));
        if (line.indexOf('/') >= 0 &&
            (path.endsWith(".ttc") || path.endsWith(".ttf") || path.endsWith(".otf")))
            found << QString::fromLocal8Bit(path);
    }
    // One mapped file usually fills several lines, one per segment.
    found.removeDuplicates();
    return found;
}

} // namespace

class TestFontFiles : public QObject {
    Q_OBJECT
    FT_Library library = nullptr;
private slots:
    void initTestCase() {
        // A failure here in initTestCase keeps the test functions from running.
        QVERIFY2(QFile::exists(QString::fromLatin1(SerifCjk)), "fonts-noto-cjk is not installed");
        QCOMPARE(FT_Init_FreeType(&library), 0);
    }
    void cleanupTestCase() { FT_Done_FreeType(library); }

    void opensTheFaceWithoutMappingIt() {
        const int fds = OpenDescriptors();
        FT_Face face = nullptr;
        QCOMPARE(FT_New_Face(library, SerifCjk, SerifCjkSc, &face), 0);
        QCOMPARE(QString::fromLatin1(face->family_name), QStringLiteral("Noto Serif CJK SC"));
        // FreeType sets this flag when the caller supplies the stream, not when it opens a path
        // itself, so it tells the two ways of opening apart.
        QVERIFY(face->face_flags & FT_FACE_FLAG_EXTERNAL_STREAM);
        QCOMPARE(face->num_faces, FT_Long(5));
        // Sizes are in 1/64 point: 14 * 64 is 14 points, about 18.7 pixels at 96 dpi. Width 0
        // means the same as the height.
        QCOMPARE(FT_Set_Char_Size(face, 0, 14 * 64, 96, 96), 0);
        QCOMPARE(FT_Load_Char(face, 0x5B8B, FT_LOAD_RENDER), 0); // 宋
        QVERIFY(face->glyph->bitmap.width > 0);
        // Checked after a glyph was loaded and before FT_Done_Face, which would release a mapping
        // and hide it.
        QVERIFY(MappedFontFiles().isEmpty());
        FT_Done_Face(face);
        QCOMPARE(OpenDescriptors(), fds);
    }

    // The codes FreeType's own opening gives.
    void refusesWhatIsNoFace_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("missing file") << "missing" << int(FT_Err_Cannot_Open_Resource);
        QTest::newRow("folder") << "folder" << int(FT_Err_Unknown_File_Format);
        QTest::newRow("not a font, shorter than any header") << "text" << int(FT_Err_Unknown_File_Format);
        QTest::newRow("face beyond the collection") << "index" << int(FT_Err_Invalid_Argument);
    }
    void refusesWhatIsNoFace() {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QTemporaryFile text;
        QVERIFY(text.open());
        text.write("not a font file, only words\n");
        // FreeType reads the file by its name, so the buffered words must reach the disk first.
        text.flush();
        QByteArray path = SerifCjk;
        FT_Long index = 0;
        if (kind == QLatin1String("missing")) path = "/nonexistent/font.ttc";
        if (kind == QLatin1String("folder")) path = "/usr/share/fonts";
        if (kind == QLatin1String("text")) path = QFile::encodeName(text.fileName());
        // The collection holds five faces, 0 to 4, so 99 is out of range while the file itself is
        // valid.
        if (kind == QLatin1String("index")) index = 99;
        const int fds = OpenDescriptors();
        FT_Face face = nullptr;
        QCOMPARE(int(FT_New_Face(library, path.constData(), index, &face)), error);
        QCOMPARE(OpenDescriptors(), fds); // the file is closed again
    }

    void windowsMapNoFontFile() {
        tk86::InstallFontSubstitutes();
        AppFixture app;
        frmMain* w = app.MakeWindow();
        w->show();
        // Grabbing renders the window at once, so its texts are drawn without waiting for a paint
        // event.
        QVERIFY(!w->grab().isNull());
        frmSplash splash([] { return static_cast<QWidget*>(nullptr); });
        splash.show();
        QVERIFY(!splash.grab().isNull());
        // Both windows still exist here, so fonts held for them would still show up.
        QCOMPARE(MappedFontFiles(), QStringList());
    }
};

QTEST_MAIN(TestFontFiles)
#include "test_fontfiles.moc"

// FreeType maps a font file whole when a face is opened by path, and Qt opens every face that way
// (FT_New_Face). Each glyph outline then read from the mapping brings the file pages around it into
// this process's resident set, tens of kilobytes a fault. The CJK collections that carry 宋体's
// substitutes are 20 to 27 MB each and the window's glyphs lie all over them, so a few dozen glyphs
// cost megabytes, though the outlines are wanted once: the glyph cache holds the rendered glyphs.
// This FT_New_Face, defined in the program, comes before FreeType's own for every caller in the
// process; it opens the same face from the same file through a stream that reads with pread, so
// FreeType keeps only the parts it needs in its own buffers. The glyphs are the same. What cannot be
// opened that way goes to FreeType's own FT_New_Face, so that failures keep their error codes.
#include "app/fontfiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

unsigned long ReadAt(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    if (count == 0) return offset <= stream->size ? 0 : 1; // a seek: 0 when it lands inside the file
    const int fd = static_cast<int>(stream->descriptor.value);
    unsigned long done = 0;
    while (done < count) {
        const ssize_t n = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n <= 0) break;
        done += static_cast<unsigned long>(n);
    }
    return done;
}

// FreeType closes a stream it was given once the face is done with, or when opening the face failed;
// it never frees the record itself.
void Close(FT_Stream stream) {
    ::close(static_cast<int>(stream->descriptor.value));
    delete stream;
}

} // namespace

namespace tk86 {

void ReadFontFilesUnmapped() {}

} // namespace tk86

namespace {

FT_Error OpenMapped(FT_Library library, const char* path, FT_Long index, FT_Face* aface) {
    using Open = FT_Error (*)(FT_Library, const char*, FT_Long, FT_Face*);
    static const auto freetypes = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "FT_New_Face"));
    return freetypes ? freetypes(library, path, index, aface) : FT_Err_Cannot_Open_Resource;
}

} // namespace

extern "C" FT_Error FT_New_Face(FT_Library library, const char* filepathname, FT_Long face_index,
                                FT_Face* aface) {
    if (!filepathname) return OpenMapped(library, filepathname, face_index, aface);
    const int fd = ::open(filepathname, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        return OpenMapped(library, filepathname, face_index, aface);
    }
    auto* stream = new FT_StreamRec{};
    stream->size = static_cast<unsigned long>(st.st_size);
    stream->descriptor.value = fd;
    stream->read = ReadAt;
    stream->close = Close;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    if (FT_Open_Face(library, &args, face_index, aface) == 0) return 0;
    return OpenMapped(library, filepathname, face_index, aface); // the stream is closed already
}

/*
 * Decodes a source by offering it to the readers of kWideReadPolicy in table order. The first
 * reader to recognise the file settles the result: its Decode either fills the Picture or ends the
 * call as unreadable, and no later reader is tried.
 */
#include <sys/stat.h>

#include <memory>

#include "codecs/last_damage.h"
#include "codecs/reader_table.h"
#include "converter/decode.h"

namespace varnel {

ConvertResult DecodeWideFile(const std::string& path, Picture& picture, const DecodeHint& hint) {
    // Everything is reset before the first return, so a failed call leaves nothing of an earlier
    // picture, damage note or failure text.
    picture.image.Release();
    picture.hasAlpha = false;
    picture.metadata = {};
    picture.damage.clear();
    picture.orientation = 0;
    RecordSourceDamage({});
    RecordDecodeFailure({});
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return ConvertNoSource;
    // A FIFO or a device is refused before any reader opens it: reading would wait for a writer.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return ConvertUnreadable;
    const ReadPolicy& policy = kWideReadPolicy;
    for (int i = 0; i < ReaderCount(policy); ++i) {
        std::unique_ptr<ImageReader> reader = MakeReader(policy, i);
        reader->TakeHint(hint);
        if (!reader->Recognise(path, picture.image)) {
            reader->Close();
            continue;
        }
        if (reader->Decode()) {
            // A reader's alpha claim counts only when the picture has 32 bits and so has room for
            // an alpha byte.
            picture.hasAlpha = picture.image.bitsPerPixel() == 32 && reader->hasAlpha();
            picture.metadata = reader->TakeMetadata();
            picture.damage = reader->damage();
            picture.orientation = reader->orientation();
            RecordSourceDamage(picture.damage);
            return ConvertOk;
        }
        // The damage text is fetched before Close and goes into the failure record only.
        const std::string damage = reader->damage();
        RecordDecodeFailure("recognised as " + std::string(ReaderAt(policy, i).name) +
                            ", but its pixels cannot be read" +
                            (damage.empty() ? "" : " (" + damage + ")"));
        reader->Close();
        picture.image.Release();
        return ConvertUnreadable;
    }
    return ConvertUnreadable;
}

}  // namespace varnel

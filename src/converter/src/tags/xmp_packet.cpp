/*
 * Edits XMP packets by searching their text for a few markers, without parsing the XML. The
 * searches compare single bytes, so a UTF-16 packet has to pass through NormaliseXmpEncoding
 * before the GUID lookup, merge or split can find anything in it. SplitXmpForJpeg writes a main
 * packet whose note ExtendedXmpGuid reads back, and MergeExtendedXmp joins such a pair again. The
 * merge does not compare the GUID with the extension, so matching them is left to the caller.
 */
#include "tags/xmp_packet.h"

#include <string_view>

#include "tags/md5.h"

namespace varnel {
namespace {

constexpr std::string_view kNoteProperty = "xmpNote:HasExtendedXMP";
constexpr std::string_view kRdfStart = "<rdf:RDF";
constexpr std::string_view kRdfEnd = "</rdf:RDF>";

// Expects a code point up to 0x10FFFF that is no surrogate, which Utf8OfUtf16 ensures. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void PutUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf8OfUtf16(const std::vector<std::uint8_t>& xmp, std::size_t start, bool big) {
    std::string out;
    out.reserve(xmp.size() / 2);
    const auto unit = [&](std::size_t at) {
        return big ? static_cast<std::uint32_t>(xmp[at] << 8 | xmp[at + 1])
                   : static_cast<std::uint32_t>(xmp[at + 1] << 8 | xmp[at]);
    };
    // An odd last byte forms no unit and is dropped.
    for (std::size_t at = start; at + 1 < xmp.size(); at += 2) {
        std::uint32_t c = unit(at);
        if (c >= 0xD800 && c < 0xDC00 && at + 3 < xmp.size()) {
            const std::uint32_t low = unit(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step on
                // at then skips the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            } else {
                // Replaces only the high surrogate; the unit after it is decoded by itself in the
                // next round.
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        PutUtf8(out, c);
    }
    return out;
}

// The view borrows the vector's memory, so it must not be used after the vector changes.
std::string_view Text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Where the property sits in the text: [begin, end) covers the whole attribute (with the space
// before it) or element; value the GUID's span.
struct NoteSpan {
    // Stays npos when no usable property was found, which is what callers test.
    std::size_t begin = std::string_view::npos;
    std::size_t end = 0;
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

// Looks at the first occurrence of the name only; if that one is malformed, the result is "not
// found" even when a later one would do.
NoteSpan FindNote(std::string_view text) {
    NoteSpan span;
    const std::size_t at = text.find(kNoteProperty);
    if (at == std::string_view::npos || at == 0) return span;
    const std::size_t after = at + kNoteProperty.size();
    if (text[at - 1] == '<') {  // <xmpNote:HasExtendedXMP>GUID</xmpNote:HasExtendedXMP>
        const std::size_t open = text.find('>', after);
        const std::size_t close = text.find("</", open == std::string_view::npos ? after : open);
        const std::size_t closeEnd =
            close == std::string_view::npos ? close : text.find('>', close);
        if (open == std::string_view::npos || closeEnd == std::string_view::npos) return span;
        span = {at - 1, closeEnd + 1, open + 1, close};
        return span;
    }
    std::size_t quote = after;
    while (quote < text.size() && (text[quote] == ' ' || text[quote] == '=')) ++quote;
    // The name must lead to a quoted value, and the same kind of quote has to close it.
    if (quote >= text.size() || (text[quote] != '"' && text[quote] != '\'')) return span;
    const std::size_t closing = text.find(text[quote], quote + 1);
    if (closing == std::string_view::npos) return span;
    // Takes the white space in front along, so that erasing the span leaves the neighbouring
    // attributes separated as before.
    std::size_t begin = at;
    while (begin > 0 && (text[begin - 1] == ' ' || text[begin - 1] == '\n' ||
                         text[begin - 1] == '\t' || text[begin - 1] == '\r')) {
        --begin;
    }
    span = {begin, closing + 1, quote + 1, closing};
    return span;
}

// The text between the rdf:RDF element's start and end tags.
bool RdfContent(std::string_view text, std::size_t& begin, std::size_t& end) {
    const std::size_t start = text.find(kRdfStart);
    if (start == std::string_view::npos) return false;
    const std::size_t open = text.find('>', start);
    // The last end tag counts, so everything up to it belongs to the content. A self-closing
    // rdf:RDF has no end tag and fails here.
    end = text.rfind(kRdfEnd);
    if (open == std::string_view::npos || end == std::string_view::npos || end < open) {
        return false;
    }
    begin = open + 1;
    return true;
}

}  // namespace

void NormaliseXmpEncoding(std::vector<std::uint8_t>& xmp) {
    if (xmp.size() < 2) return;
    std::string utf8;
    if (xmp[0] == 0xFE && xmp[1] == 0xFF) {
        utf8 = Utf8OfUtf16(xmp, 2, true);
    } else if (xmp[0] == 0xFF && xmp[1] == 0xFE) {
        utf8 = Utf8OfUtf16(xmp, 2, false);
    } else if (xmp[0] == 0 && xmp[1] == '<') {
        // Without a byte order mark, the zero byte beside the opening '<' tells the order: 00 3C
        // is big-endian, 3C 00 little-endian. Decoding then starts at 0, as there is no mark to
        // skip.
        utf8 = Utf8OfUtf16(xmp, 0, true);
    } else if (xmp[0] == '<' && xmp[1] == 0) {
        utf8 = Utf8OfUtf16(xmp, 0, false);
    } else {
        if (xmp.size() >= 3 && xmp[0] == 0xEF && xmp[1] == 0xBB && xmp[2] == 0xBF) {
            xmp.erase(xmp.begin(), xmp.begin() + 3);
        }
        // Returns here because utf8 is still empty and the assignment below would wipe the packet.
        return;
    }
    xmp.assign(utf8.begin(), utf8.end());
}

std::string ExtendedXmpGuid(const std::vector<std::uint8_t>& xmp) {
    const std::string_view text = Text(xmp);
    const NoteSpan span = FindNote(text);
    if (span.begin == std::string_view::npos) return {};
    return std::string(text.substr(span.valueBegin, span.valueEnd - span.valueBegin));
}

bool MergeExtendedXmp(std::vector<std::uint8_t>& xmp, const std::vector<std::uint8_t>& extension) {
    std::size_t innerBegin = 0, innerEnd = 0, mainBegin = 0, mainEnd = 0;
    if (!RdfContent(Text(extension), innerBegin, innerEnd) ||
        !RdfContent(Text(xmp), mainBegin, mainEnd)) {
        return false;
    }
    std::string merged(Text(xmp));
    // Inserting right before the end tag leaves all offsets below mainEnd valid. The search that
    // follows stops at mainEnd, so it can only hit the packet's own note, never one that came in
    // with the extension.
    merged.insert(mainEnd, Text(extension).substr(innerBegin, innerEnd - innerBegin));
    const NoteSpan span = FindNote(std::string_view(merged).substr(0, mainEnd));
    if (span.begin != std::string_view::npos) merged.erase(span.begin, span.end - span.begin);
    // The packet is written only now, once merged is complete, so the failure return above leaves
    // it untouched.
    xmp.assign(merged.begin(), merged.end());
    return true;
}

SplitXmp SplitXmpForJpeg(const std::vector<std::uint8_t>& xmp) {
    SplitXmp split;
    // The extension is the tree alone: every processing instruction (the packet wrapper) and
    // the padding around it left out.
    std::string tree;
    const std::string_view text = Text(xmp);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t pi = text.find("<?", at);
        tree.append(text.substr(at, pi == std::string_view::npos ? pi : pi - at));
        if (pi == std::string_view::npos) break;
        // An instruction that is never closed swallows the rest of the text.
        const std::size_t close = text.find("?>", pi);
        at = close == std::string_view::npos ? text.size() : close + 2;
    }
    // Trims to the outermost angle brackets: a newline, "<a/>" and another newline become "<a/>".
    // Text without brackets gives an empty extension.
    const std::size_t first = tree.find('<');
    const std::size_t last = tree.rfind('>');
    tree = first == std::string::npos || last == std::string::npos
               ? std::string()
               : tree.substr(first, last + 1 - first);
    split.extension.assign(tree.begin(), tree.end());
    // The digest covers exactly these bytes, so any later change to the extension would break its
    // match with the GUID.
    split.guid = Md5Hex(split.extension.data(), split.extension.size());
    // Carries nothing of the source packet but the GUID; its rdf:RDF has separate start and end
    // tags, which MergeExtendedXmp needs to insert the extension's content.
    const std::string main =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" "
        "xmpNote:HasExtendedXMP=\"" +
        split.guid + "\"/></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
    split.main.assign(main.begin(), main.end());
    return split;
}

}  // namespace varnel

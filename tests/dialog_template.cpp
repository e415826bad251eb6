/*
 * Reads a dialog template into plain fields in one pass over its bytes. Cursor checks the size on
 * each read and keeps ok false after the first one past the end, so DecodeDialogTemplate need not
 * test every field, only the loop condition and the end result. Fields decoded before a failure
 * stay in the result beside the error.
 */
#include "dialog_template.h"

namespace {

class Cursor {
public:
    Cursor(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    bool ok = true;
    size_t at = 0;

    uint16_t U16()
    {
        if (at + 2 > m_size) {
            ok = false;
            return 0;
        }
        // Low byte first: 34 12 gives 0x1234.
        uint16_t v = static_cast<uint16_t>(m_bytes[at] | (m_bytes[at + 1] << 8));
        at += 2;
        return v;
    }
    uint32_t U32()
    {
        // A separate statement fixes the order; within one expression the high word might be read
        // first.
        uint32_t low = U16();
        return low | (static_cast<uint32_t>(U16()) << 16);
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    // Rounds up to a multiple of 4, counted from the template's start: 18 becomes 20, 20 stays.
    void AlignDword() { at = (at + 3) & ~static_cast<size_t>(3); }

    // A zero-terminated UTF-16 text of ASCII characters.
    std::string Text()
    {
        std::string s;
        // A failed read yields 0 and clears ok, so unterminated text ends the loop too.
        for (uint16_t c = U16(); ok && c != 0; c = U16())
            s += c < 128 ? static_cast<char>(c) : '?';
        return s;
    }
    // A name or ordinal field: 0x0000 none, 0xFFFF then an ordinal, else text.
    std::string NameOrOrdinal()
    {
        if (at + 2 <= m_size && m_bytes[at] == 0xFF && m_bytes[at + 1] == 0xFF) {
            U16();
            return "#" + std::to_string(U16());
        }
        return Text();
    }
    void Skip(size_t count) { at += count; ok = ok && at <= m_size; }

private:
    const uint8_t* m_bytes;
    size_t m_size;
};

} // namespace

DialogTemplate DecodeDialogTemplate(const uint8_t* bytes, size_t size)
{
    DialogTemplate t;
    Cursor c(bytes, size);
    t.style = c.U32();
    t.exStyle = c.U32();
    uint16_t count = c.U16();
    t.x = c.S16();
    t.y = c.S16();
    t.cx = c.S16();
    t.cy = c.S16();
    t.menu = c.NameOrOrdinal();
    t.windowClass = c.NameOrOrdinal();
    t.caption = c.Text();
    // These two fields exist only with this style bit; reading them regardless would shift every
    // item.
    if (t.style & 0x40L /* DS_SETFONT */) {
        t.pointSize = c.U16();
        t.font = c.Text();
    }
    for (uint16_t i = 0; c.ok && i < count; ++i) {
        c.AlignDword();
        DialogItem item;
        item.style = c.U32();
        item.exStyle = c.U32();
        item.x = c.S16();
        item.y = c.S16();
        item.cx = c.S16();
        item.cy = c.S16();
        item.id = c.S16();
        item.windowClass = c.NameOrOrdinal();
        item.text = c.NameOrOrdinal();
        item.creationDataSize = c.U16();
        c.Skip(item.creationDataSize);
        t.items.push_back(item);
    }
    if (!c.ok)
        t.error = "the template ends inside a field";
    else if (t.items.size() != count)
        t.error = "fewer items than the header counts";
    return t;
}

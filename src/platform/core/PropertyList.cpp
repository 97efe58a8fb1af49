/*
 * Converts a Value tree to libplist nodes and on to binary bytes, and parses bytes back into a
 * Value tree. Both directions recurse through dictionaries and lists, and a PlistPtr owns the root
 * node so that the whole tree is freed on every return. Before binary input reaches libplist, its
 * UTF-16 strings are scanned for U+0000; other input is refused if it holds a NUL byte. Data and
 * dates have no type of their own in Value, so they come back as base64 text and as a number of
 * seconds.
 */
#include "PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <memory>

namespace {

struct PlistFree {
    void operator()(plist_t p) const
    {
        if (p)
            plist_free(p);
    }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Returns a new node that the caller owns, or nullptr for a null. Once a child is put into a
// dictionary or array, that container owns it, so only the root needs freeing. dropped is shared
// by the whole recursion and counts nulls at every level.
plist_t toNode(const Value& v, int* dropped)
{
    switch (v.type()) {
    case Value::Type::Null:
        ++*dropped;
        return nullptr;
    case Value::Type::Bool:
        return plist_new_bool(v.toBool() ? 1 : 0);
    case Value::Type::Int: {
        const int64_t i = v.toInt();
        // libplist keeps integers as unsigned 64-bit: negative values go through the same bits.
        return plist_new_uint(uint64_t(i));
    }
    case Value::Type::Double:
        return plist_new_real(v.toDouble());
    case Value::Type::String:
        return plist_new_string(v.stringPtr()->toUtf8().constData());
    case Value::Type::Dict: {
        plist_t dict = plist_new_dict();
        for (const auto& e : v.toDict().entries()) {
            plist_t child = toNode(e.second, dropped);
            if (child)
                plist_dict_set_item(dict, e.first.toUtf8().constData(), child);
        }
        return dict;
    }
    case Value::Type::List: {
        plist_t array = plist_new_array();
        for (const auto& item : v.toList()) {
            plist_t child = toNode(item, dropped);
            if (child)
                plist_array_append_item(array, child);
        }
        return array;
    }
    }
    return nullptr;
}

// The text of a string or key node; libplist hands out a copy to free.
Value textOf(plist_t node, void (*get)(plist_t, char**))
{
    char* s = nullptr;
    get(node, &s);
    Value out(QString::fromUtf8(s ? s : ""));
    free(s);
    return out;
}

// The root has depth 0, and nodes deeper than 256 become null, which bounds the recursion on
// nested input. The nodes are only read here and still belong to the tree.
Value fromNode(plist_t node, int depth)
{
    if (!node || depth > 256)
        return Value();
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // Reverses the cast in toNode: -1 is written as 18446744073709551615 and reads back as -1.
        return Value(int64_t(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING:
        return textOf(node, plist_get_string_val);
    case PLIST_KEY:
        return textOf(node, plist_get_key_val);
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        // The bytes 01 02 03 become the text "AQID". Writing this value again gives a string node,
        // not a data node.
        Value out(QString::fromLatin1(QByteArray(d, qsizetype(len)).toBase64()));
        free(d);
        return out;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Property list dates count from the start of 2001; the constant shifts them to seconds
        // since 1970. With sec 1 and usec 500000 the result is 978307201.5.
        return Value(double(sec) + double(usec) / 1e6 + 978307200.0);
    }
    case PLIST_DICT: {
        Dict dict;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t child = nullptr;
            plist_dict_next_item(node, it, &key, &child);
            // A null child marks the end of the dictionary. The key is a copy to free in each
            // pass, while the child stays part of the tree.
            if (!child) {
                free(key);
                break;
            }
            dict.insert(QString::fromUtf8(key ? key : ""), fromNode(child, depth + 1));
            free(key);
        }
        free(it);
        return dict;
    }
    case PLIST_ARRAY: {
        List list;
        list.reserve(int(plist_array_get_size(node)));
        // By iterator: reaching an item by its index walks the array from its start.
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        for (;;) {
            plist_t child = nullptr;
            plist_array_next_item(node, it, &child);
            if (!child)
                break;
            list.append(fromNode(child, depth + 1));
        }
        free(it);
        return list;
    }
    default:
        return Value();
    }
}

// Reads the most significant byte first: 01 02 gives 1 * 256 + 2 = 258. Callers pass at most 8
// bytes, which is what the result can hold.
uint64_t bigEndian(const uchar* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// libplist aborts the process on a text or key that holds U+0000 (the
// length it keeps no longer matches the C string it hands out); in a binary
// list only a UTF-16 one can. Nothing this system writes holds one, so such a
// list is refused as damaged.
bool hasUtf16Nul(const QByteArray& bytes)
{
    constexpr qsizetype kTrailer = 32;
    const qsizetype n = bytes.size();
    if (n < 8 + kTrailer)
        return false;  // too short for libplist as well
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const uchar* trailer = d + n - kTrailer;
    // The 32-byte trailer holds the width of an offset entry in byte 6, the number of objects in
    // bytes 8 to 15 and the start of the offset table in bytes 24 to 31.
    const int offsetSize = trailer[6];
    const uint64_t objects = bigEndian(trailer + 8, 8);
    const uint64_t table = bigEndian(trailer + 24, 8);
    const auto end = uint64_t(n - kTrailer);
    if (offsetSize < 1 || offsetSize > 8 || table >= end)
        return false;  // libplist refuses these itself
    for (uint64_t i = 0; i < objects; ++i) {
        const uint64_t entry = table + i * uint64_t(offsetSize);
        // The object count comes from the input and may be huge; stopping at the first entry past
        // the end bounds the loop by the file size. The second test catches a sum that wrapped
        // round.
        if (entry + uint64_t(offsetSize) > end || entry < table)
            break;
        const uint64_t at = bigEndian(d + entry, offsetSize);
        // The high half of the marker byte is the object type, 6 for UTF-16 text, and the low half
        // its length: 0x63 is a text of three units.
        if (at >= end || (d[at] >> 4) != 0x6)
            continue;
        uint64_t length = d[at] & 0x0f;
        uint64_t p = at + 1;
        if (length == 0x0f) {  // the length follows as an integer object
            if (p >= end || (d[p] >> 4) != 0x1)
                continue;
            // The low half is a power of two: 0x11 means that a length of 2 bytes follows.
            const int lengthBytes = 1 << (d[p] & 0x0f);
            if (lengthBytes > 8 || p + 1 + uint64_t(lengthBytes) > end)
                continue;
            length = bigEndian(d + p + 1, lengthBytes);
            p += 1 + uint64_t(lengthBytes);
        }
        // Steps by whole units, since two zero bytes in a row may belong to different characters:
        // 01 00 00 41 is U+0100 and U+0041, with no NUL. The end test also stops a length that
        // runs past the data.
        for (uint64_t k = 0; k < length && p + 2 * k + 1 < end; ++k) {
            if (d[p + 2 * k] == 0 && d[p + 2 * k + 1] == 0)
                return true;
        }
    }
    return false;
}

}  // namespace

namespace PropertyList {

QByteArray writeBinary(const Value& value, int* droppedNulls)
{
    int dropped = 0;
    PlistPtr root(toNode(value, &dropped));
    if (droppedNulls)
        *droppedNulls = dropped;
    // Only a null at the top gives no root; the result is then empty and the count is 1.
    if (!root)
        return QByteArray();
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(root.get(), &bin, &len);
    QByteArray out(bin, qsizetype(len));
    plist_to_bin_free(bin);
    return out;
}

Value read(const QByteArray& bytes, bool* ok)
{
    // Cleared first, so that every early return below reports failure.
    if (ok)
        *ok = false;
    if (bytes.isEmpty())
        return Value();
    plist_t node = nullptr;
    if (plist_is_binary(bytes.constData(), uint32_t(bytes.size()))) {
        if (hasUtf16Nul(bytes))
            return Value();
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &node);
    }
    else {
        // A NUL byte is no XML at all, and makes libplist abort as above.
        if (bytes.contains('\0'))
            return Value();
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &node);
    }
    PlistPtr root(node);
    if (!root)
        return Value();
    // Success means that the bytes were parsed. A node type that fromNode does not handle still
    // turns into a null value with ok true.
    if (ok)
        *ok = true;
    return fromNode(root.get(), 0);
}

}

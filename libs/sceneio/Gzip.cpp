/*
 * Compresses and inflates gzip data held in memory, using zlib's streaming calls. Both directions
 * work alike: they grow the output string by a bounded step, let zlib fill it, then trim it to
 * what was produced. Compression makes a single member, while inflation runs through the input
 * member by member and collects all of them in one string. The zlib state is ended before every
 * return that follows a successful start.
 */
#include "libs/sceneio/Gzip.h"

#include <zlib.h>

#include <algorithm>

bool IsGzip(std::string_view data)
{
    // The size test comes first so that both bytes exist. The casts matter where char is signed,
    // since 0x8B would then read as -117 and never match.
    return data.size() >= 2 && static_cast<uint8_t>(data[0]) == 0x1F && static_cast<uint8_t>(data[1]) == 0x8B;
}

bool GzipCompress(std::string_view data, std::string& out, int level)
{
    z_stream z{};
    // windowBits 15 + 16: a gzip wrapper; zlib writes MTIME 0 and no name unless told.
    if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const size_t start = out.size();
    size_t offset = 0;
    int rc = Z_OK;
    // The body runs at least once, so empty input still yields a complete gzip member. Slices stay
    // within 1 GiB because avail_in is narrower than size_t: 2.5 GiB goes in as 1, 1 and 0.5 GiB,
    // and only the last slice carries Z_FINISH.
    do {
        const size_t chunk = std::min<size_t>(data.size() - offset, 1u << 30);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
        z.avail_in = static_cast<uInt>(chunk);
        offset += chunk;
        const int flush = offset == data.size() ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer means deflate may hold more, so it is called again. The last slice
        // also repeats until Z_STREAM_END, or the end of the member would be lost.
        do {
            const size_t used = out.size();
            out.resize(used + 65536);
            z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
            z.avail_out = 65536;
            rc = deflate(&z, flush);
            out.resize(used + 65536 - z.avail_out);
            if (rc == Z_STREAM_ERROR) {
                deflateEnd(&z);
                // Drops the partial output but keeps what out held before the call.
                out.resize(start);
                return false;
            }
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    } while (offset < data.size());
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

bool GzipInflate(std::string_view data, std::string& out, std::string& reason, size_t maxSize)
{
    out.clear();
    size_t offset = 0;
    bool first = true;
    while (offset < data.size()) {
        std::string_view rest = data.substr(offset);
        if (!IsGzip(rest)) {
            if (first) {
                reason = "not gzip data";
                return false;
            }
            // Trailing zero padding after the last member is common (tape blocks); anything
            // else is damage.
            if (std::all_of(rest.begin(), rest.end(), [](char c) { return c == 0; }))
                break;
            reason = "the compressed data is followed by bytes that are not gzip data";
            return false;
        }
        first = false;
        z_stream z{};
        if (inflateInit2(&z, 15 + 16) != Z_OK) {
            reason = "the decompressor could not start";
            return false;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.data()));
        z.avail_in = static_cast<uInt>(std::min<size_t>(rest.size(), UINT32_MAX));
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            // The limit covers all members together, since out keeps growing from one to the next.
            if (out.size() >= maxSize) {
                inflateEnd(&z);
                reason = "the compressed data inflates to more than the size a scene may have";
                return false;
            }
            const size_t used = out.size();
            // With 10 bytes left below maxSize, zlib gets room for 10 and not 1 MiB, so out cannot
            // grow past the limit.
            const size_t room = std::min<size_t>(maxSize - used, 1u << 20);
            out.resize(used + room);
            z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
            z.avail_out = static_cast<uInt>(room);
            rc = inflate(&z, Z_NO_FLUSH);
            out.resize(used + room - z.avail_out);
            if (rc == Z_STREAM_END)
                break;
            if (rc == Z_DATA_ERROR) {
                inflateEnd(&z);
                reason = z.msg && std::string_view(z.msg).find("check") != std::string_view::npos
                             ? "the compressed data fails its check (CRC or length)"
                             : "the compressed data is damaged";
                return false;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                inflateEnd(&z);
                reason = "the compressed data is damaged";
                return false;
            }
            // Input used up with room to spare means the member has no end. A full buffer only
            // calls for another round.
            if (z.avail_in == 0 && z.avail_out != 0) {
                inflateEnd(&z);
                reason = "the compressed data ends early (truncated file)";
                return false;
            }
        }
        offset += rest.size() - z.avail_in;
        inflateEnd(&z);
    }
    if (first) {
        reason = "the file is empty";
        return false;
    }
    return true;
}

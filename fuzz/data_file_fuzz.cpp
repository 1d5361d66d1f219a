// Data files from outside: any bytes as a zip archive of the game's data
// (every entry read through the data layer), as a picture and as a sound.
// Nothing may crash, read unbounded or allocate past the caps.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include <zip.h>

#include "core/audio/audio_clip.h"
#include "core/data/data_files.h"
#include "core/render/png_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)core::decodePng(bytes, "fuzz.png");
    (void)core::AudioClip::decodeWav("fuzz", std::as_bytes(std::span(data, size)));

    char path[] = "/tmp/pl-fuzz-XXXXXX.zip";
    const int fd = mkstemps(path, 4);
    if (fd < 0) return 0;
    const bool written = size == 0 || write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    std::string error;
    if (written) {
        if (auto files = core::DataFiles::open(path, error)) {
            int code = 0;
            if (zip_t* z = zip_open(path, ZIP_RDONLY, &code)) {
                const zip_int64_t n = zip_get_num_entries(z, 0);
                for (zip_int64_t i = 0; i < n && i < 64; ++i)
                    if (const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0)) (void)files->read(name);
                zip_discard(z);
            }
            (void)files->read("project.json");
        }
    }
    unlink(path);
    return 0;
}

#pragma once

// Synthetic catalogue entries for the engine benchmarks: a folder tree under
// one volume mounted at "/data", about one folder (with its directory
// record) per twelve entries, and file names made of common words, Chinese
// words, years, counters and a weighted mix of extensions. The same seed
// gives the same catalogue. One name in 100,000 holds the word "quixotic".

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "search/engine/Database.h"

namespace benchdata {

inline void fillSyntheticCatalogue(seek::Database &db, uint32_t entries, uint32_t seed = 20240601)
{
    static const char *const words[] = {
        "report", "photo", "invoice", "draft", "final", "backup", "img", "scan", "notes", "budget",
        "project", "meeting", "summary", "readme", "config", "setup", "data", "export", "review", "release",
        "holiday", "family", "music", "video", "lecture", "thesis", "contract", "resume", "letter", "plan",
        "design", "logo", "banner", "chart", "index", "main", "test", "build", "cache", "log",
        "Screenshot", "IMG", "DSC", "Document", "New", "Copy", "old", "tmp", "archive", "sample"};
    static const char *const chinese[] = {
        "\xE6\x8A\xA5\xE5\x91\x8A",   // 报告
        "\xE7\x85\xA7\xE7\x89\x87",   // 照片
        "\xE5\x90\x88\xE5\x90\x8C",   // 合同
        "\xE4\xBC\x9A\xE8\xAE\xAE",   // 会议
        "\xE6\x96\x87\xE6\xA1\xA3",   // 文档
        "\xE8\xAE\xA1\xE5\x88\x92",   // 计划
        "\xE6\x80\xBB\xE7\xBB\x93",   // 总结
        "\xE6\x95\xB0\xE6\x8D\xAE"};  // 数据
    // Extensions with rough real-world weights.
    static const struct
    {
        const char *ext;
        int weight;
    } extensions[] = {{".jpg", 14}, {".png", 8}, {".pdf", 5}, {".txt", 6}, {".docx", 4}, {".xlsx", 3},
                      {".h", 6},    {".cpp", 6}, {".js", 7},  {".json", 5}, {".dll", 4},  {".so", 3},
                      {".mp3", 3},  {".mp4", 2}, {".zip", 2}, {".log", 4},  {".xml", 3},  {"", 5},
                      {".tar.gz", 1}, {".JPG", 2}, {".md", 3}, {".html", 4}};
    int totalWeight = 0;
    for (const auto &e : extensions)
        totalWeight += e.weight;

    std::mt19937 rng(seed);
    auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };

    seek::VolumeState volume;
    volume.letter = 'A';
    volume.mountPoint = "/data";
    db.volumes.push_back(volume);
    seek::FolderEntry rootEntry;
    rootEntry.frn = 5;
    rootEntry.letter = 'A';
    const uint32_t root = db.addFolder(rootEntry, nullptr, 0);
    db.folders[root].parent = root;

    std::vector<uint32_t> folders{root};
    std::vector<uint8_t> depth{0};
    const uint32_t folderTarget = std::max<uint32_t>(1, entries / 12);
    std::string name;
    uint32_t made = 0;
    auto makeName = [&](bool folder) {
        name.clear();
        const uint32_t style = pick(10);
        if (style < 1) {
            name += chinese[pick(8)];
            if (pick(2))
                name += chinese[pick(8)];
        } else {
            name += words[pick(50)];
        }
        if (!folder || pick(3) == 0) {
            static const char seps[] = {'_', '-', ' ', '.'};
            const uint32_t parts = pick(3);
            for (uint32_t k = 0; k < parts; ++k) {
                name.push_back(seps[pick(3)]);
                const uint32_t kind = pick(4);
                if (kind == 0)
                    name += std::to_string(2015 + pick(10));
                else if (kind == 1)
                    name += std::to_string(pick(10000));
                else if (kind == 2)
                    name += chinese[pick(8)];
                else
                    name += words[pick(50)];
            }
        }
        if (made % 100000 == 77777)
            name += "_quixotic";
        if (!folder) {
            int w = int(pick(uint32_t(totalWeight)));
            for (const auto &e : extensions) {
                if ((w -= e.weight) < 0) {
                    name += e.ext;
                    break;
                }
            }
        }
        ++made;
    };

    for (uint32_t i = 0; i < entries; ++i) {
        // Spread folders over the whole run so that ids mix files and folders.
        const bool folder = folders.size() < folderTarget && pick(12) == 0;
        uint32_t parent = folders[pick(uint32_t(folders.size()))];
        if (depth[parent] > 9)
            parent = root;
        makeName(folder);
        if (folder) {
            seek::FolderEntry f;
            f.frn = 1000 + folders.size();
            f.parent = parent;
            f.letter = 'A';
            const uint32_t index = db.addFolder(f, name.data(), name.size());
            folders.push_back(index);
            depth.push_back(uint8_t(depth[parent] + 1));
        }
        seek::FileRecord r;
        r.parent = parent;
        r.letter = 'A';
        r.flags = folder ? seek::RecordDirectory : 0;
        r.size = folder ? 0 : (uint64_t(1) << pick(30)) + pick(4096);
        r.mtime = folder ? 0 : 1420070400u + pick(300000000u);
        r.ctime = r.mtime;
        db.addRecord(r, name.data(), name.size());
    }
}

} // namespace benchdata

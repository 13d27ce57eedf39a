/*
 * Builds a reproducible catalogue in memory, straight through the database's own add calls and
 * without touching a disk. One random generator drives everything: the filler draws from it to
 * choose between folder and file, to pick a parent, a size and times, and the name methods draw
 * from the same stream. Adding, dropping or moving a single draw therefore changes the entries
 * that come after it. The root folder goes in first, because later entries choose their parent
 * among the folders added so far.
 */
#pragma once

// The synthetic catalogue entries of the engine benchmarks, the same ones
// bench_catalog builds (same generator, same seed): one volume mounted at
// "/", about one entry in twelve a folder with its directory record, and
// realistic names (camera files, documents, sources, libraries, Chinese
// document titles) of about 20 bytes.

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "search/engine/Database.h"

namespace benchdata {

// Owns the generator that names and numbers share. Names may repeat; nothing here remembers the
// ones already given.
class SyntheticNames
{
public:
    explicit SyntheticNames(std::uint32_t seed)
        : m_rng(seed)
    {}

    // Takes two draws, or three when a number is appended, which happens for one name in three:
    // "src" or "src_42".
    std::string folderName()
    {
        static const char *const words[] = {"src",
                                            "Documents",
                                            "node_modules",
                                            "build",
                                            "2023",
                                            "Photos",
                                            "\xE9\xA1\xB9\xE7\x9B\xAE\xE8\xB5\x84\xE6\x96\x99",
                                            "backup",
                                            "assets",
                                            "include",
                                            "Downloads",
                                            "test",
                                            "lib",
                                            "vendor",
                                            "\xE6\x96\xB0\xE5\xBB\xBA\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9"};
        std::string s = pick(words);
        if (m_rng() % 3 == 0)
            s += "_" + std::to_string(m_rng() % 100);
        return s;
    }

    std::string fileName()
    {
        static const char *const stems[] = {"report",  "index",        "main",  "README",     "config",
                                            "invoice", "presentation", "notes", "utils",      "styles",
                                            "summary", "quarterly",    "draft", "background", "thumbnail"};
        static const char *const exts[] = {"txt",  "jpg",  "png", "cpp", "h",    "js", "pdf",
                                           "docx", "xlsx", "mp3", "so",  "json", "md", "zip"};
        static const char *const chinese[] = {
            "\xE4\xBC\x9A\xE8\xAE\xAE\xE7\xBA\xAA\xE8\xA6\x81",             // 会议纪要
            "\xE9\xA1\xB9\xE7\x9B\xAE\xE8\xAE\xA1\xE5\x88\x92\xE4\xB9\xA6", // 项目计划书
            "\xE5\xB9\xB4\xE5\xBA\xA6\xE6\x80\xBB\xE7\xBB\x93",             // 年度总结
            "\xE5\x90\x88\xE5\x90\x8C"};                                    // 合同
        // Values 3, 4 and 5 all fall to the default, so half of the names are two joined stems and
        // each special form gets a sixth.
        switch (m_rng() % 6) {
        case 0: {
            // The result has 23 characters, such as IMG_20230307_000042.jpg, so it fits with its
            // terminator. Days stop at 28 to exist in every month.
            char buf[48];
            std::snprintf(buf, sizeof buf, "IMG_2023%02u%02u_%06u.jpg", unsigned(1 + m_rng() % 12),
                          unsigned(1 + m_rng() % 28), unsigned(m_rng() % 1000000));
            return buf;
        }
        case 1: return std::string(pick(chinese)) + "_" + std::to_string(m_rng() % 100) + "." + pick(exts);
        case 2:
            return std::string("lib") + pick(stems) + "-" + std::to_string(m_rng() % 10) + ".so."
                   + std::to_string(m_rng() % 10);
        // With both optional parts this gives, for example, "report-index_v12 (3).txt".
        default: {
            std::string s = pick(stems);
            s += std::string(m_rng() % 2 ? "-" : "_") + pick(stems);
            if (m_rng() % 2)
                s += "_v" + std::to_string(m_rng() % 30);
            if (m_rng() % 3 == 0)
                s += " (" + std::to_string(m_rng() % 20) + ")";
            return s + "." + pick(exts);
        }
        }
    }

    std::uint32_t next() { return m_rng(); }

private:
    // N is deduced from the array, so a longer list needs no other edit, but it changes which word
    // a given draw selects.
    template<std::size_t N>
    const char *pick(const char *const (&list)[N])
    {
        return list[m_rng() % N];
    }
    std::mt19937 m_rng;
};

inline void fillSyntheticCatalogue(seek::Database &db, std::uint32_t entries)
{
    SyntheticNames names(20261219);
    db.volumes.push_back({'C', 0x1234, 0, 0, 1, "/"});
    seek::FolderEntry root;
    root.frn = 2;
    root.letter = 'C';
    // The root gets no record, and its parent is set to its own index, 0. It also keeps the modulo
    // by the folder count below from dividing by zero.
    db.addFolder(root, nullptr, 0);
    db.folders[0].parent = 0;
    std::uint64_t inode = 100;
    // Each pass adds exactly one record, so `entries` counts files and folders together, without
    // the root.
    for (std::uint32_t made = 0; made < entries; ++made) {
        if (names.next() % 12 == 0) {
            const std::string name = names.folderName();
            seek::FolderEntry f;
            f.frn = ++inode;
            f.letter = 'C';
            // Drawn before this folder is added, so the parent is an earlier folder and the tree
            // can't contain a cycle.
            f.parent = names.next() % std::uint32_t(db.folders.size());
            const std::uint32_t parent = f.parent;
            db.addFolder(f, name.data(), name.size());
            seek::FileRecord r;
            // The directory record repeats the number and parent of its folder entry, which ties
            // the two together.
            r.frn = inode;
            r.letter = 'C';
            r.parent = parent;
            r.flags = seek::RecordDirectory;
            db.addRecord(r, name.data(), name.size());
        } else {
            const std::string name = names.fileName();
            seek::FileRecord r;
            r.frn = ++inode;
            r.letter = 'C';
            r.parent = names.next() % std::uint32_t(db.folders.size());
            r.size = names.next() % 10000000;
            r.mtime = 1500000000 + names.next() % 200000000;
            // At most 999 below mtime, so ctime is never the later of the two.
            r.ctime = r.mtime - names.next() % 1000;
            db.addRecord(r, name.data(), name.size());
        }
    }
}

} // namespace benchdata

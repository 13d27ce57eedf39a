#!/usr/bin/env python3
"""Makes a synthetic folder tree for the volume benchmarks.

The tree looks like a user's disk: a few wide top folders, fan-out that
narrows with depth (up to 14 levels), a dozen files per folder on average with
a long tail, names of 3 to 40 bytes from ASCII word lists and common Chinese
words, and the usual extensions. The same seed gives the same tree.

    make_tree.py TARGET [--files N] [--seed S]

TARGET must not exist yet (or hold a tree made by this script with the same
arguments, which is then kept) and must lie outside the source repository.
"""

import argparse
import os
import random
import sys

ASCII_WORDS = (
    "report final draft notes invoice budget summary photo img scan backup data config "
    "readme test main util index build release log export import project plan meeting "
    "contract design review chapter slide model sample archive music video track album "
    "holiday family work home client server module core widget page style theme icon"
).split()
CHINESE_WORDS = (
    "项目 计划 会议 纪要 报告 总结 合同 发票 照片 视频 音乐 文档 资料 备份 设计 方案 "
    "财务 预算 客户 产品 说明 手册 培训 课程 作业 论文 简历 旅行 家庭 工作 年度 季度 草稿 终版"
).split()
EXTENSIONS = (
    [".txt"] * 8 + [".jpg"] * 10 + [".png"] * 6 + [".pdf"] * 6 + [".docx"] * 5 + [".xlsx"] * 3
    + [".pptx"] * 2 + [".mp3"] * 3 + [".mp4"] * 2 + [".c"] * 3 + [".h"] * 3 + [".cpp"] * 3
    + [".py"] * 3 + [".js"] * 4 + [".json"] * 3 + [".xml"] * 2 + [".html"] * 2 + [".log"] * 3
    + [".zip"] * 2 + [".dll"] * 2 + [".so"] * 1 + [".ini"] * 1 + [".md"] * 2 + [""] * 5
)
MARKER = ".norvo-bench-tree"


def make_name(rng, taken, folder):
    while True:
        roll = rng.random()
        if roll < 0.2:
            name = "".join(rng.choice(CHINESE_WORDS) for _ in range(rng.randint(1, 3)))
        elif roll < 0.3:
            name = "%s_%04d" % (rng.choice(("IMG", "DSC", "VID", "Scan")), rng.randint(0, 9999))
        else:
            parts = [rng.choice(ASCII_WORDS) for _ in range(rng.randint(1, 4))]
            name = rng.choice(("_", "-", " ", "")).join(parts)
            if rng.random() < 0.3:
                name += str(rng.randint(1, 2025))
        if not folder:
            name += rng.choice(EXTENSIONS)
        name = name.encode("utf-8")[:40].decode("utf-8", "ignore") or "x"
        if name not in taken:
            taken.add(name)
            return name


def build(target, files, seed):
    rng = random.Random(seed)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    os.mkdir(target)
    made_files = 0
    made_folders = 0
    # (path, depth); breadth first so that the budget spreads over the tree.
    queue = [(target, 0)]
    head = 0
    while head < len(queue) and made_files < files:
        path, depth = queue[head]
        queue[head] = None
        head += 1
        fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
        taken = set()
        if depth == 0:
            subfolders = 24
        else:
            subfolders = max(0, int(rng.gauss(max(0.8, 4.0 - 0.35 * depth), 1.5)))
        if depth >= 14:
            subfolders = 0
        count = int(min(600, rng.lognormvariate(2.3, 1.0))) if depth > 0 else 3
        for _ in range(count):
            if made_files >= files:
                break
            name = make_name(rng, taken, False)
            f = os.open(name, os.O_CREAT | os.O_WRONLY | os.O_EXCL, 0o644, dir_fd=fd)
            if rng.random() < 0.1:
                os.write(f, b"x" * rng.randint(1, 4096))
            os.close(f)
            made_files += 1
        for _ in range(subfolders):
            name = make_name(rng, taken, True)
            os.mkdir(name, dir_fd=fd)
            made_folders += 1
            queue.append((os.path.join(path, name), depth + 1))
        os.close(fd)
        # Keep the walk going when the budget outlasts the planned folders.
        if head == len(queue) and made_files < files:
            extra = os.path.join(target, "more%d" % made_folders)
            os.mkdir(extra)
            queue.append((extra, 1))
            made_folders += 1
    return made_files, made_folders


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("target")
    parser.add_argument("--files", type=int, default=1000000)
    parser.add_argument("--seed", type=int, default=20240601)
    args = parser.parse_args()

    target = os.path.abspath(args.target)
    repo = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    if os.path.commonpath([target, repo]) == repo:
        sys.exit("make_tree.py: the tree must not go into the repository (%s)" % repo)
    stamp = "files=%d seed=%d\n" % (args.files, args.seed)
    marker = os.path.join(os.path.dirname(target), os.path.basename(target) + MARKER)
    if os.path.exists(target):
        if os.path.exists(marker) and open(marker).read() == stamp:
            print("make_tree.py: keeping the tree at %s" % target)
            return
        sys.exit("make_tree.py: %s exists and was not made with these arguments" % target)
    made_files, made_folders = build(target, args.files, args.seed)
    with open(marker, "w") as f:
        f.write(stamp)
    print("make_tree.py: %d files in %d folders at %s" % (made_files, made_folders, target))


if __name__ == "__main__":
    main()

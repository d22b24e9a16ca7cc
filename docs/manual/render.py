#!/usr/bin/env python3
"""Builds the HTML user's manual from the Markdown chapters in this folder.

Usage: render.py SOURCE_DIR OUTPUT_DIR

The chapters are the files NN-name.md in name order; index.md is the title
page with the table of contents. Every page gets the same head, a link bar
to the previous and next chapter, and the style sheet; images/ is copied.
"""
import html
import pathlib
import re
import shutil
import sys

import markdown

PAGE = """<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title} - GRIX 用户手册</title>
<link rel="stylesheet" href="manual.css">
</head>
<body>
<nav>{nav}</nav>
<main>
{body}
</main>
<nav>{nav}</nav>
</body>
</html>
"""


def title_of(text, fallback):
    m = re.search(r"^#\s+(.+)$", text, re.M)
    return m.group(1).strip() if m else fallback


def nav_bar(pages, i):
    links = ['<a href="index.html">目录</a>']
    if i > 0:
        links.append('<a href="%s">上一章：%s</a>' % (pages[i - 1][1], html.escape(pages[i - 1][2])))
    if i + 1 < len(pages):
        links.append('<a href="%s">下一章：%s</a>' % (pages[i + 1][1], html.escape(pages[i + 1][2])))
    return " | ".join(links)


CJK = "\u3000-\u303f\u4e00-\u9fff\uff00-\uffef"


def render(text):
    # A line break between two Chinese characters is no word space: join the
    # lines, or the browser shows a gap in the middle of a sentence.
    text = re.sub("(?<=[%s])\n[ \t]*(?=[%s])" % (CJK, CJK), "", text)
    # Links between chapters are written to the .md files so they also work
    # when the sources are read on their own.
    text = re.sub(r"\]\(([0-9A-Za-z_-]+)\.md(#[^)]*)?\)", r"](\1.html\2)", text)
    return markdown.markdown(text, extensions=["tables", "toc", "fenced_code", "attr_list"], output_format="html5")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: render.py SOURCE_DIR OUTPUT_DIR")
    src = pathlib.Path(sys.argv[1])
    out = pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    chapters = sorted(p for p in src.glob("[0-9][0-9]-*.md"))
    pages = []
    for p in chapters:
        text = p.read_text(encoding="utf-8")
        pages.append((p, p.stem + ".html", title_of(text, p.stem), text))
    for i, (_, name, title, text) in enumerate(pages):
        page = PAGE.format(title=html.escape(title), nav=nav_bar(pages, i), body=render(text))
        (out / name).write_text(page, encoding="utf-8")
    index = (src / "index.md").read_text(encoding="utf-8")
    toc = "\n".join("%d. [%s](%s)" % (n + 1, t, name) for n, (_, name, t, _) in enumerate(pages))
    index = index.replace("{{chapters}}", toc)
    page = PAGE.format(title="目录", nav='<a href="%s">开始阅读</a>' % pages[0][1] if pages else "",
                       body=render(index))
    (out / "index.html").write_text(page, encoding="utf-8")
    shutil.copy(src / "manual.css", out / "manual.css")
    images = src / "images"
    if images.is_dir():
        shutil.copytree(images, out / "images", dirs_exist_ok=True)


if __name__ == "__main__":
    main()

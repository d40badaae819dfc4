"""A report page as a list of blocks, written both as Markdown and as HTML."""

import html


class Page:
    def __init__(self, title):
        self.title = title
        self.blocks = [("heading", 1, title)]

    def heading(self, text, level=2):
        self.blocks.append(("heading", level, text))

    def paragraph(self, text):
        self.blocks.append(("paragraph", text))

    def bullets(self, items):
        if items:
            self.blocks.append(("bullets", list(items)))

    def table(self, header, rows):
        self.blocks.append(("table", header, rows))

    def image(self, path, caption):
        self.blocks.append(("image", path, caption))

    def links(self, pairs):
        """(text, path) pairs on one line; a path ending in .mp4 also plays in the HTML page."""
        self.blocks.append(("links", list(pairs)))

    def markdown(self):
        out = []
        for block in self.blocks:
            kind = block[0]
            if kind == "heading":
                out.append("#" * block[1] + " " + block[2])
            elif kind == "paragraph":
                out.append(block[1])
            elif kind == "bullets":
                out.append("\n".join("- " + item for item in block[1]))
            elif kind == "table":
                out.append(markdown_table(block[1], block[2]))
            elif kind == "image":
                out.append(f"![{block[2]}]({block[1]})")
            elif kind == "links":
                out.append(" · ".join(f"[{text}]({path})" for text, path in block[1]))
        return "\n\n".join(out) + "\n"

    def html(self):
        e = html.escape
        out = ["<!DOCTYPE html>", "<html><head><meta charset=\"utf-8\">",
               f"<title>{e(self.title)}</title>", f"<style>{_STYLE}</style>", "</head><body>"]
        for block in self.blocks:
            kind = block[0]
            if kind == "heading":
                out.append(f"<h{block[1]}>{e(block[2])}</h{block[1]}>")
            elif kind == "paragraph":
                out.append(f"<p>{e(block[1])}</p>")
            elif kind == "bullets":
                out.append("<ul>" + "".join(f"<li>{e(i)}</li>" for i in block[1]) + "</ul>")
            elif kind == "table":
                header, rows = block[1], block[2]
                out.append("<table><tr>" + "".join(f"<th>{e(h)}</th>" for h in header) + "</tr>")
                for row in rows:
                    out.append("<tr>" + "".join(f"<td>{e(str(c))}</td>" for c in row) + "</tr>")
                out.append("</table>")
            elif kind == "image":
                out.append(f"<figure><a href=\"{e(block[1])}\"><img src=\"{e(block[1])}\" "
                           f"alt=\"{e(block[2])}\"></a><figcaption>{e(block[2])}</figcaption></figure>")
            elif kind == "links":
                videos = [p for _, p in block[1] if p.endswith(".mp4")]
                out.append("<p>" + " · ".join(f"<a href=\"{e(p)}\">{e(t)}</a>" for t, p in block[1])
                           + "</p>")
                out += [f"<video controls preload=\"none\" src=\"{e(v)}\"></video>" for v in videos]
        out.append("</body></html>")
        return "\n".join(out) + "\n"


def markdown_table(header, rows):
    def cell(value):
        return str(value).replace("|", "\\|")

    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    return "\n".join(lines + ["| " + " | ".join(cell(c) for c in row) + " |" for row in rows])


_STYLE = ("body{font-family:sans-serif;max-width:1200px;margin:auto;padding:1em;color:#222}"
          "table{border-collapse:collapse;margin:1em 0}"
          "td,th{border:1px solid #ccc;padding:.25em .6em;text-align:right}"
          "td:first-child,th:first-child{text-align:left}"
          "img,video{max-width:100%}figure{margin:1em 0}figcaption{color:#666}")

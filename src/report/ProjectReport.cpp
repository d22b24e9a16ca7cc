#include "report/ProjectReport.h"

#include "core/insight/CrossReference.h"
#include "core/insight/Lint.h"
#include "core/insight/Navigation.h"
#include "core/insight/OrganDescription.h"
#include "core/insight/References.h"
#include "core/insight/SpaceBudget.h"
#include "core/io/Files.h"
#include "core/model/Organs.h"
#include "core/settings/AlarmSettings.h"
#include "core/text/Gbk.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace grix::report {

namespace {

std::string esc(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string row(std::initializer_list<std::string> cells, const char *tag = "td") {
    std::string out = "<tr>";
    for (const std::string &c : cells)
        out += std::string("<") + tag + ">" + esc(c) + "</" + tag + ">";
    return out + "</tr>\n";
}

std::string pictureName(int picture, int organ) {
    if (picture == 0)
        return "工程设置";
    return std::to_string(picture) + (organ > 0 ? "-" + std::to_string(organ) : std::string());
}

std::string fontName(int font) {
    static const char *const names[] = {"宋体", "黑体", "楷体", "隶书"};
    return font >= 0 && font < 4 ? names[font] : std::to_string(font);
}

const char *kStyle = R"(<style>
body { font-family: sans-serif; font-size: 10pt; margin: 2em; color: #222; }
h1 { font-size: 18pt; } h2 { font-size: 14pt; border-bottom: 1px solid #888; margin-top: 1.6em; }
h3 { font-size: 11pt; margin-top: 1.2em; }
table { border-collapse: collapse; margin: 0.4em 0; }
th, td { border: 1px solid #aaa; padding: 2px 6px; text-align: left; vertical-align: top; }
th { background: #e8ecf0; }
img.picture { border: 1px solid #555; image-rendering: pixelated; }
.error { color: #b00020; } .warning { color: #8a5a00; }
</style>
)";

// Compile log lines that report a fault: they end in "!", notes in "。".
std::vector<std::string> faultLines(const std::string &log) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (!line.empty() && (line.back() == '!' || line.find("错误") != std::string::npos) &&
            line.find("无错误") == std::string::npos && line.find("没有检查出错误") == std::string::npos)
            out.push_back(line);
        at = end + 1;
    }
    return out;
}

// The picture a key function leads to, for the key map.
std::string keyAction(const CProject &p, const std::string &r) {
    std::string out = organFormatText(r);
    if (getField(r, functionKey::keyFunction) == 2 && getField(r, functionKey::jumpKind) == 0) {
        const int to = getField(r, functionKey::jumpPicture);
        if (to >= 1 && to <= pictureCountSafe(p))
            out += " \"" + displayText(headerDescription(p.organs[static_cast<std::size_t>(to - 1)][0])) + "\"";
        else
            out += " (不存在)";
    }
    const std::string address = organAddressText(p, r);
    if (!address.empty())
        out += ", " + address;
    return out;
}

// Every function key of a picture by its key name, and the ∧/∨ keys that no
// function key takes over.
std::string keyMap(const CProject &p, int picture) {
    const PictureSlots &records = p.organs[static_cast<std::size_t>(picture - 1)];
    std::string rows;
    for (int k = 1; k <= pictureOrganCountSafe(p, picture); ++k) {
        const std::string &r = records[static_cast<std::size_t>(k)];
        if (organType(r) != 3)
            continue;
        const int key = getField(r, functionKey::keyIndex);
        const std::string name = key >= 0 && key < std::min(p.screen.keyCount, kMaxKeys)
                                     ? displayText(p.screen.keyName[static_cast<std::size_t>(key)])
                                     : std::to_string(key) + " (不存在)";
        rows += row({name, std::to_string(k), keyAction(p, r), getField(r, functionKey::hidden) == 1 ? "是" : "否",
                     getField(r, functionKey::encrypted) == 1 ? "是" : "否"});
    }
    for (const PictureLink &l : pictureLinks(p))
        if (l.from == picture && (l.kind == LinkKind::Up || l.kind == LinkKind::Down))
            rows +=
                row({l.kind == LinkKind::Up ? "∧" : "∨", "", "画面顺序 → 画面 " + std::to_string(l.to), "否", "否"});
    if (rows.empty())
        return "<p class=\"keys\">本画面没有功能按键。</p>\n";
    return "<table class=\"keys\" data-picture=\"" + std::to_string(picture) + "\">\n" +
           row({"按键", "元件", "功能", "隐形", "加密"}, "th") + rows + "</table>\n";
}

} // namespace

CProjectReport::CProjectReport(const CProject &project, const CompileOptions &options, std::string title)
    : project_(project), options_(options), title_(std::move(title)), pictures_(drawPictures(project, options)),
      diagram_(layoutNavigation(project)) {
    for (const Finding &f : lintProject(project, &options.styles))
        lintLines_.push_back(formatFinding(f));
}

std::string CProjectReport::imageTag(const QString &name, const QImage &image, ImageSource source,
                                     const std::string &cls) const {
    std::string src;
    if (source == ImageSource::Resource) {
        src = name.toStdString();
    } else {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        src = "data:image/png;base64," + png.toBase64().toStdString();
    }
    // A page of the PDF is about 640 pixels wide: wider images are shown smaller.
    int width = image.width(), height = image.height();
    if (source == ImageSource::Resource && width > 640) {
        height = height * 640 / width;
        width = 640;
    }
    return "<img class=\"" + cls + "\" alt=\"" + esc(name.toStdString()) + "\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" src=\"" + src + "\"/>\n";
}

std::string CProjectReport::build(ImageSource source) const {
    const CProject &p = project_;
    std::string h = "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"/><title>工程报告 " +
                    esc(title_) + "</title>\n" + kStyle + "</head><body>\n";
    h += "<h1>工程报告: " + esc(title_) + "</h1>\n";

    // A project that does not compile must not read as sound: the compile's
    // faults and log come first.
    const CompileOutput &compile = pictures_.compile;
    const bool compiled = compile.errorCount == 0 && !compile.image.empty();
    if (!compiled) {
        const std::string log = gbkToUtf8Lossy(compile.logGbk);
        h += "<div class=\"compile-errors\">\n<p class=\"error\">错误: 工程编译未通过, 发现 " +
             std::to_string(compile.errorCount) + " 处错误。</p>\n<ul class=\"error\">\n";
        for (const std::string &line : faultLines(log))
            h += "<li class=\"error\">" + esc(line) + "</li>\n";
        h += "</ul>\n<p class=\"error\">编译日志:</p>\n<pre class=\"error\">" + esc(log) + "</pre>\n</div>\n";
    }

    // Header: models, link and settings (ration and alarms have their own parts).
    h += "<h2 id=\"header\">工程概要</h2>\n<table class=\"header\">\n";
    const int widthDots = static_cast<int>(static_cast<float>(p.screen.canvasWidth) / p.screen.scale);
    const int heightDots = static_cast<int>(static_cast<float>(p.screen.canvasHeight) / p.screen.scale);
    h += row({"屏幕", std::to_string(widthDots) + "×" + std::to_string(heightDots) + " 点, " +
                          std::to_string(p.screen.keyCount) + " 个按键"});
    char area[64];
    std::snprintf(area, sizeof area, "%04x~%04x (%d 字节)", p.screen.downloadStart, p.screen.downloadEnd,
                  p.screen.downloadSize);
    h += row({"下载区", area});
    h += row({"画面数", std::to_string(pictureCountSafe(p))});
    for (const Property &prop : settingsProperties(p))
        if (prop.first.rfind("配方", 0) != 0 && prop.first.rfind("报警", 0) != 0)
            h += row({prop.first, prop.second});
    h += "</table>\n";

    h += "<h2 id=\"lint\">检查结果</h2>\n";
    if (lintLines_.empty() && compiled)
        h += "<p>没有发现问题。</p>\n";
    else if (lintLines_.empty())
        h += "<p class=\"error\">检查没有发现问题, 但工程编译未通过 (见上)。</p>\n";
    else {
        h += "<ul class=\"lint\">\n";
        for (const std::string &line : lintLines_)
            h += "<li>" + esc(line) + "</li>\n";
        h += "</ul>\n";
    }

    h += "<h2 id=\"navigation\">画面导航</h2>\n<p>实线: 功能按键的画面跳转; 虚线: ∧/∨ 键的画面顺序; 粗框: "
         "初始画面。</p>\n";
    h += source == ImageSource::DataUri ? diagramSvg(diagram_)
                                        : imageTag("navigation.png", diagramImage(diagram_), source, "navigation");

    h += "<h2 id=\"pictures\">画面</h2>\n";
    if (!pictures_.fromImage)
        h += "<p class=\"error\">工程编译未通过, 画面只画出元件的外框。</p>\n";
    for (int n = 1; n <= static_cast<int>(pictures_.pictures.size()); ++n) {
        const PictureSlots &records = p.organs[static_cast<std::size_t>(n - 1)];
        h += "<h3 id=\"picture-" + std::to_string(n) + "\">画面 " + std::to_string(n) + ": " +
             esc(displayText(headerDescription(records[0]))) + "</h3>\n";
        h += imageTag(QString("picture-%1.png").arg(n), pictures_.pictures[static_cast<std::size_t>(n - 1)], source,
                      "picture");
        const BitmapList bitmaps = pictureBitmapSizes(p, n, &options_.styles);
        h += "<table class=\"organs\" data-picture=\"" + std::to_string(n) + "\">\n" +
             row({"元件", "类型", "位置", "尺寸", "地址", "格式", "文字"}, "th");
        for (int k = 1; k <= pictureOrganCountSafe(p, n); ++k) {
            const std::string &r = records[static_cast<std::size_t>(k)];
            const std::vector<Property> props = organProperties(p, r);
            h += row({std::to_string(k), organTypeName(organType(r)), props[1].second, organSizeText(p, r, bitmaps),
                      organAddressText(p, r), organFormatText(r), organTextSummary(r)});
        }
        h += "</table>\n" + keyMap(p, n);
    }

    h += "<h2 id=\"xref\">交叉引用</h2>\n<table class=\"xref\">\n" + row({"地址", "画面-元件", "类型", "读写"}, "th");
    for (const XrefRow &x : crossReference(p))
        h += row({x.address, pictureName(x.picture, x.organ), x.type, x.access});
    h += "</table>\n";

    h += "<h2 id=\"alarms\">报警列表</h2>\n";
    if (p.alarmSettings.empty()) {
        h += "<p>未设置报警列表。</p>\n";
    } else {
        const AlarmSettings a = parseAlarmSettings(p.alarmSettings);
        const Variable *v = alarmVariable(p, a);
        h += "<p>字体 " + fontName(a.font) + ", 字宽 " + std::to_string(a.width) + ", 字高 " +
             std::to_string(a.height) + "</p>\n";
        h += "<table class=\"alarms\">\n" + row({"序号", "地址", "报警内容"}, "th");
        for (std::size_t i = 0; i < a.texts.size(); ++i)
            h += row({std::to_string(i + 1), v ? displayText(alarmAddressText(*v, a.start, static_cast<int>(i))) : "?",
                      readableInfoText(a.texts[i])});
        h += "</table>\n";
    }

    h += "<h2 id=\"ration\">配方设置</h2>\n";
    if (p.rationSettings.empty()) {
        h += "<p>未设置配方。</p>\n";
    } else {
        h += "<table class=\"ration\">\n";
        for (const Property &prop : settingsProperties(p))
            if (prop.first.rfind("配方", 0) == 0)
                h += row({prop.first, prop.second});
        h += "</table>\n";
    }

    const SpaceBudget budget = spaceBudget(p);
    h += "<h2 id=\"space\">空间</h2>\n";
    const int used = pictures_.compile.imageLength;
    if (used > 0 && budget.availableBytes > 0) {
        char share[128];
        std::snprintf(share, sizeof share, "下载数据 %d 字节, 可用 %d 字节, 占 %.1f%%。", used, budget.availableBytes,
                      100.0 * used / budget.availableBytes);
        h += std::string(used > budget.availableBytes ? "<p class=\"share error\">" : "<p class=\"share\">") + share +
             "</p>\n";
    } else {
        h += "<p class=\"share error\">工程编译未通过, 可用 " + std::to_string(budget.availableBytes) +
             " 字节; 实际使用空间未知 (编译日志见报告开头)。</p>\n";
    }
    h += "<table class=\"space-pictures\">\n" + row({"画面", "字节"}, "th");
    for (std::size_t i = 0; i < budget.pictureBytes.size(); ++i)
        h += row({std::to_string(i + 1), std::to_string(budget.pictureBytes[i])});
    h += "</table>\n<table class=\"space-glyphs\">\n" + row({"字体", "字宽×字高", "点阵数"}, "th");
    for (const GlyphUse &g : budget.glyphs)
        h +=
            row({g.font < 0 ? "位图" : fontName(g.font),
                 g.font < 0 ? "" : std::to_string(g.width) + "×" + std::to_string(g.height), std::to_string(g.glyphs)});
    h += "</table>\n</body></html>\n";
    return h;
}

std::string CProjectReport::html() const { return build(ImageSource::DataUri); }

Status CProjectReport::writeHtml(const std::string &path) const { return writeFileAtomic(path, html()); }

Status CProjectReport::writePdf(const std::string &path) const {
    QTextDocument doc;
    doc.addResource(QTextDocument::ImageResource, QUrl("navigation.png"), diagramImage(diagram_));
    for (int n = 1; n <= static_cast<int>(pictures_.pictures.size()); ++n)
        doc.addResource(QTextDocument::ImageResource, QUrl(QString("picture-%1.png").arg(n)),
                        pictures_.pictures[static_cast<std::size_t>(n - 1)]);
    doc.setHtml(QString::fromStdString(build(ImageSource::Resource)));
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(QString::fromStdString("工程报告 " + title_));
        writer.setCreator("grix-cli");
        doc.print(&writer);
    }
    if (pdf.isEmpty())
        return Status::failure("PDF 生成失败");
    return writeFileAtomic(path, std::string(pdf.constData(), static_cast<std::size_t>(pdf.size())));
}

} // namespace grix::report

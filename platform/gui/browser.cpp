/*
 * Shows a local HTML file in a window through a QTextDocument and turns keys into scrolling, link
 * and history moves. Navigate, GoBack, GoForward and FollowLink all load through Go, which asks
 * the parent first, calls Show to read the file and then reports the outcome; the history index
 * moves only after Go returns true. Show rebuilds the document and its link list together and
 * resets the current link, so that index refers to the page on display. Text layout depends on the
 * window width and is redone on creation, load and resize.
 */
#include "platform/gui/browser.h"

#include "platform/gui/vkeys.h"
#include "platform/gui/wnddc.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>

namespace
{

constexpr int kMargin = 8;
constexpr int kLineStep = 20;

struct Link {
    int position = 0;
    int length = 0;
    QString href;
};

// Gives an empty string for an address that is no local file. AssumeLocalFile makes a bare name
// such as page.html a file instead of a web host.
QString local_path(const QString& address)
{
    const QUrl url = QUrl::fromUserInput(address, QString(), QUrl::AssumeLocalFile);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// The path with links resolved where it exists, else tidied.
QString real_path(const QString& path)
{
    // Navigate passes the start folder through here and FollowLink the link's target, so the two
    // are compared in the same form.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

CString cstr(const QString& text)
{
    return CString(text.toStdWString().c_str());
}

} // namespace

// The state behind the window, kept out of the header so that it needs no Qt types. The scroll
// position counts pixels from the top of the page with its margin included, while link positions
// count characters in the document.
struct SimpleBrowser::Impl {
    QTextDocument document;
    std::vector<Link> links;
    int current = -1;
    int scroll = 0;
    int width = 0;
    int height = 0;
    std::vector<std::wstring> history;
    int at = -1; // index of the shown entry in the history
    QString address;
    // The folder of the document the owner sent the window to: links stay
    // inside it.
    QString root;

    // The text wraps at the window width less a margin on each side. Before Create the width is 0
    // and the difference would be -16, hence the floor of 1.
    void Layout() { document.setTextWidth(std::max(width - 2 * kMargin, 1)); }
    int DocumentHeight() const { return static_cast<int>(document.size().height()); }
    // A 500-pixel document in a 300-pixel window can scroll 500 + 16 - 300 = 216 pixels; one that
    // fits gives 0, which also keeps the clamp's upper bound from falling below its lower one.
    int MaxScroll() const { return std::max(DocumentHeight() + 2 * kMargin - height, 0); }
    void ClampScroll() { scroll = std::clamp(scroll, 0, MaxScroll()); }

    // Walks the fragments in document order, which becomes the order NextLink steps through.
    void CollectLinks()
    {
        links.clear();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QTextCharFormat format = fragment.charFormat();
                if (!fragment.isValid() || !format.isAnchor() || format.anchorHref().isEmpty())
                    continue;
                // An anchor with mixed formatting, such as one bold word, arrives as several
                // fragments. Adjoining pieces with the same target are joined, so the link is one
                // stop: pieces at 10 (length 4) and 14 (length 3) become position 10, length 7.
                if (!links.empty() && links.back().href == format.anchorHref() &&
                    links.back().position + links.back().length == fragment.position()) {
                    links.back().length += fragment.length();
                    continue;
                }
                links.push_back({fragment.position(), fragment.length(), format.anchorHref()});
            }
        }
    }

    // The top and bottom of the line that holds a document position.
    std::pair<int, int> LineSpan(int position) const
    {
        const QTextBlock block = document.findBlock(position);
        const QRectF box = document.documentLayout()->blockBoundingRect(block);
        // The layout counts from the start of its block and the link from the start of the
        // document, so the block's position is subtracted. When no line is found, the whole
        // block's box stands in.
        const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
        const double top = box.top() + (line.isValid() ? line.y() : 0.0);
        const double bottom = top + (line.isValid() ? line.height() : box.height());
        return {static_cast<int>(top), static_cast<int>(bottom + 0.5)};
    }
};

SimpleBrowser::SimpleBrowser() : d_(std::make_unique<Impl>())
{
    QFont font(QStringLiteral("Liberation Sans"));
    // A size in pixels keeps the text height independent of the screen's resolution setting.
    font.setPixelSize(16);
    d_->document.setDefaultFont(font);
    // OnPaint and the scroll limits add kMargin themselves; a margin inside the document would be
    // counted a second time.
    d_->document.setDocumentMargin(0);
}

// Destroys the window while this class's part of the object still exists; from the base
// destructor, virtual calls would no longer reach the handlers here.
SimpleBrowser::~SimpleBrowser()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL SimpleBrowser::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The size is taken from the rectangle here, so the layout fits the window without waiting for
    // an OnSize.
    d_->width = rect.right - rect.left;
    d_->height = rect.bottom - rect.top;
    d_->Layout();
    return CWnd::Create(L"SimpleBrowser", L"", style, rect, parent, id);
}

// Clears all that belongs to the old page before trying the file, so a failed load leaves an empty
// page without links, and Go recognises the failure by that emptiness. The history and the root
// folder are left to the callers.
void SimpleBrowser::Show(const std::wstring& address)
{
    Impl& d = *d_;
    d.address = QString::fromStdWString(address);
    d.document.clear();
    d.links.clear();
    d.current = -1;
    d.scroll = 0;
    const QUrl url = QUrl::fromUserInput(d.address, QString(), QUrl::AssumeLocalFile);
    bool shown = false;
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // The encoding found in the HTML bytes is used, with UTF-8 when none is reported.
            QStringDecoder decoder(QStringConverter::encodingForHtml(bytes).value_or(QStringConverter::Utf8));
            // Pictures are found beside the document.
            d.document.setBaseUrl(QUrl::fromLocalFile(file.fileName()));
            d.document.setHtml(decoder(bytes));
            shown = true;
        }
    }
    if (!shown)
        d.document.setBaseUrl(QUrl());
    d.Layout();
    d.CollectLinks();
    if (m_hWnd)
        Invalidate(FALSE);
}

// Fills in the sender and sends the record synchronously, so a Notification on the caller's stack
// lives until the parent has answered. Without a window or a parent the result is 0, which
// OnBeforeNavigate2 reads as consent.
LRESULT SimpleBrowser::Tell(Notification& n)
{
    n.header.hwndFrom = m_hWnd;
    n.header.idFrom = m_hWnd ? static_cast<UINT_PTR>(GetDlgCtrlID()) : 0;
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    if (!parent)
        return 0;
    return parent->SendMessage(WM_NOTIFY, n.header.idFrom, reinterpret_cast<LPARAM>(&n));
}

// Asks before touching the page, so a refusal leaves the old one on display. A file that fails to
// load still returns true: the parent then gets progress 0 of 100 and the end of the download, but
// no title or completion, and Navigate has to look at the document to learn of it.
bool SimpleBrowser::Go(const std::wstring& address)
{
    const CString url(address.c_str());
    if (OnBeforeNavigate2(url, CString(), nullptr, 0, CString()))
        return false;
    OnDownloadBegin();
    Show(address);
    const bool loaded = !d_->document.isEmpty();
    OnProgressChange(loaded ? 100 : 0, 100);
    OnDownloadComplete();
    if (loaded) {
        OnTitleChange(cstr(d_->document.metaInformation(QTextDocument::DocumentTitle)));
        OnNavigateComplete2(url);
        OnDocumentComplete(url);
    }
    return true;
}

bool SimpleBrowser::Navigate(const std::wstring& address)
{
    Impl& d = *d_;
    const QString path = local_path(QString::fromStdWString(address));
    // For /docs/a.html the root is /docs. An address that is no local file gives an empty root,
    // with which FollowLink refuses every link.
    d.root = path.isEmpty() ? QString() : real_path(QFileInfo(path).absolutePath());
    if (!Go(address))
        return false;
    // Cutting to at + 1 entries drops those ahead: with three entries and at = 0, one is kept, the
    // new one makes two and at becomes 1. On the first navigation at is -1 and nothing is kept.
    d.history.resize(static_cast<size_t>(d.at + 1));
    d.history.push_back(address);
    d.at = static_cast<int>(d.history.size()) - 1;
    return !d.document.isEmpty();
}

bool SimpleBrowser::GoBack()
{
    // An index of -1 (no history) or 0 (first entry) has nothing behind it. Go is called instead
    // of Navigate, which would cut off the entries ahead and move the root.
    if (d_->at <= 0 || !Go(d_->history[static_cast<size_t>(d_->at - 1)]))
        return false;
    --d_->at;
    return true;
}

bool SimpleBrowser::GoForward()
{
    // With an empty history at is -1, and 0 >= 0 stops here before an entry is read.
    if (d_->at + 1 >= static_cast<int>(d_->history.size()) ||
        !Go(d_->history[static_cast<size_t>(d_->at + 1)]))
        return false;
    ++d_->at;
    return true;
}

void SimpleBrowser::ScrollBy(int pixels)
{
    const int before = d_->scroll;
    d_->scroll += pixels;
    d_->ClampScroll();
    // At either end of the document the clamp undoes the move, and no repaint is needed.
    if (m_hWnd && d_->scroll != before)
        Invalidate(FALSE);
}

void SimpleBrowser::PageUp()
{
    // A page is the window height less one line step, so a strip of the old view stays visible:
    // 300 pixels scroll by 280. The floor keeps a window lower than 40 pixels moving by a full
    // step.
    ScrollBy(-std::max(d_->height - kLineStep, kLineStep));
}

void SimpleBrowser::PageDown()
{
    ScrollBy(std::max(d_->height - kLineStep, kLineStep));
}

// Scrolls just far enough to show the link's line, adding kMargin to turn document coordinates
// into scroll coordinates. In a 300-pixel window at scroll 0, a line from 400 to 420 gives 420 + 8
// - 300 = 128. The repaint is unconditional, because the highlight has moved even when the page
// has not.
void SimpleBrowser::ScrollToLink()
{
    Impl& d = *d_;
    if (d.current >= 0) {
        const auto [top, bottom] = d.LineSpan(d.links[static_cast<size_t>(d.current)].position);
        if (top + kMargin < d.scroll)
            d.scroll = top + kMargin;
        else if (bottom + kMargin > d.scroll + d.height)
            d.scroll = bottom + kMargin - d.height;
        d.ClampScroll();
    }
    if (m_hWnd)
        Invalidate(FALSE);
}

void SimpleBrowser::NextLink()
{
    Impl& d = *d_;
    if (d.links.empty())
        return;
    // From -1 (no current link) the step lands on 0, and from the last link the remainder wraps to
    // 0.
    d.current = (d.current + 1) % static_cast<int>(d.links.size());
    ScrollToLink();
}

void SimpleBrowser::PreviousLink()
{
    Impl& d = *d_;
    if (d.links.empty())
        return;
    const int n = static_cast<int>(d.links.size());
    // Both -1 and 0 wrap to the last link.
    d.current = d.current <= 0 ? n - 1 : d.current - 1;
    ScrollToLink();
}

bool SimpleBrowser::FollowLink()
{
    Impl& d = *d_;
    if (d.current < 0)
        return false;
    // The shown file is the base, so next.html in /docs/a.html becomes /docs/next.html.
    const QUrl base =
        QUrl::fromLocalFile(QUrl::fromUserInput(d.address, QString(), QUrl::AssumeLocalFile).toLocalFile());
    QUrl target = base.resolved(QUrl(d.links[static_cast<size_t>(d.current)].href));
    // A link to a section therefore opens its file from the top.
    target.setFragment(QString());
    if (!target.isLocalFile())
        return false; // nothing is fetched from the network
    // Nothing outside the document's folder is read.
    const QString path = real_path(target.toLocalFile());
    // The added slash keeps a sibling folder such as /docs2 from passing as part of /docs.
    if (d.root.isEmpty() || !path.startsWith(d.root + QLatin1Char('/')))
        return false;
    const std::wstring address = target.toLocalFile().toStdWString();
    if (!Go(address))
        return false;
    // The history grows as in Navigate, but the root stays, so a chain of links remains within the
    // folder where it began.
    d.history.resize(static_cast<size_t>(d.at + 1));
    d.history.push_back(address);
    d.at = static_cast<int>(d.history.size()) - 1;
    return true;
}

bool SimpleBrowser::OnBeforeNavigate2(const CString& url, const CString& frame, const uint8_t* postData,
                                      uint32_t postDataSize, const CString& headers)
{
    Notification n;
    n.header.code = kBeforeNavigate;
    n.url = url;
    n.frame = frame;
    n.postData = postData;
    n.postDataSize = postDataSize;
    n.headers = headers;
    // The parent's nonzero answer becomes true, which makes Go stop.
    return Tell(n) != 0;
}

namespace
{

// A notification of the code, with the url or the text filled.
SimpleBrowser::Notification notification(UINT code, const CString* url = nullptr,
                                         const CString* text = nullptr)
{
    SimpleBrowser::Notification n;
    n.header.code = code;
    if (url)
        n.url = *url;
    if (text)
        n.text = *text;
    return n;
}

} // namespace

void SimpleBrowser::OnDocumentComplete(const CString& url)
{
    Notification n = notification(kDocumentComplete, &url);
    Tell(n);
}

void SimpleBrowser::OnDownloadBegin()
{
    Notification n = notification(kDownloadBegin);
    Tell(n);
}

void SimpleBrowser::OnProgressChange(int32_t progress, int32_t progressMax)
{
    Notification n = notification(kProgress);
    n.progress = progress;
    n.progressMax = progressMax;
    Tell(n);
}

void SimpleBrowser::OnDownloadComplete()
{
    Notification n = notification(kDownloadComplete);
    Tell(n);
}

void SimpleBrowser::OnNavigateComplete2(const CString& url)
{
    Notification n = notification(kNavigateComplete, &url);
    Tell(n);
}

void SimpleBrowser::OnStatusTextChange(const CString& text)
{
    Notification n = notification(kStatusText, nullptr, &text);
    Tell(n);
}

void SimpleBrowser::OnTitleChange(const CString& text)
{
    Notification n = notification(kTitle, nullptr, &text);
    Tell(n);
}

void SimpleBrowser::OnPrintTemplateInstantiation()
{
    Notification n = notification(kPrintTemplateCreated);
    Tell(n);
}

void SimpleBrowser::OnPrintTemplateTeardown()
{
    Notification n = notification(kPrintTemplateTornDown);
    Tell(n);
}

std::wstring SimpleBrowser::Address() const
{
    return d_->address.toStdWString();
}

int SimpleBrowser::ScrollPosition() const
{
    return d_->scroll;
}

int SimpleBrowser::DocumentHeight() const
{
    return d_->DocumentHeight();
}

int SimpleBrowser::CurrentLink() const
{
    return d_->current;
}

// Gives the targets as the page writes them, not resolved against its address, in the order
// CurrentLink's index refers to.
std::vector<std::wstring> SimpleBrowser::LinkTargets() const
{
    std::vector<std::wstring> targets;
    for (const Link& link : d_->links)
        targets.push_back(link.href.toStdWString());
    return targets;
}

std::wstring SimpleBrowser::PlainText() const
{
    return d_->document.toPlainText().toStdWString();
}

BOOL SimpleBrowser::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN)
        return CWnd::PreTranslateMessage(msg);
    switch (static_cast<UINT>(msg->wParam)) {
    // The results of the moves are ignored: Backspace on the first page does nothing, yet the key
    // is still used up.
    case VK_BACK:
        GoBack();
        return TRUE;
    case VK_TAB:
    case VK_RIGHT:
        NextLink();
        return TRUE;
    case VK_LEFT:
        PreviousLink();
        return TRUE;
    case VK_PRIOR:
        PageUp();
        return TRUE;
    case VK_NEXT:
        PageDown();
        return TRUE;
    case VK_UP:
        ScrollBy(-kLineStep);
        return TRUE;
    case VK_DOWN:
        ScrollBy(kLineStep);
        return TRUE;
    case VK_RETURN:
        FollowLink();
        return TRUE;
    default:
        return CWnd::PreTranslateMessage(msg);
    }
}

void SimpleBrowser::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    d_->width = cx;
    d_->height = cy;
    // A new width rewraps the text and changes the document's height, so the scroll limit is valid
    // only after the layout; the old position may then lie past the end.
    d_->Layout();
    d_->ClampScroll();
}

void SimpleBrowser::OnPaint()
{
    CPaintDC dc(this);
    QImage* surface = dc.GetImage();
    if (surface == nullptr)
        return;
    Impl& d = *d_;
    QPainter painter(surface);
    const QRect all(0, 0, d.width, d.height);
    painter.fillRect(all, Qt::white);
    painter.setClipRect(all);
    // From here on drawing uses document coordinates: a line at y appears at y + 8 - scroll. The
    // clip was set before the shift and so stays on the window.
    painter.translate(kMargin, kMargin - d.scroll);
    QAbstractTextDocumentLayout::PaintContext context;
    // The same window area in document coordinates, letting the layout skip text outside it; at
    // scroll 100 it begins at y 92.
    context.clip = QRectF(0, d.scroll - kMargin, d.width, d.height);
    context.palette.setColor(QPalette::Text, Qt::black);
    context.palette.setColor(QPalette::Link, QColor(0, 0, 170));
    // The current link is painted as a selection from its first to its last character, which
    // changes its colours without altering the document.
    if (d.current >= 0) {
        const Link& link = d.links[static_cast<size_t>(d.current)];
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(&d.document);
        selection.cursor.setPosition(link.position);
        selection.cursor.setPosition(link.position + link.length, QTextCursor::KeepAnchor);
        selection.format.setBackground(QColor(0, 0, 170));
        selection.format.setForeground(Qt::white);
        context.selections.append(selection);
    }
    d.document.documentLayout()->draw(&painter, context);
}

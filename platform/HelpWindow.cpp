#include "platform/HelpWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

namespace {

// What is at a path: nothing, a regular file (symbolic links followed), or
// something else: a folder, a FIFO, or what cannot be looked at.
enum class TEntry { None, File, Other };
TEntry EntryAt(const QString& path) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(QFile::encodeName(path).toStdString(), ec);
  if (st.type() == std::filesystem::file_type::not_found) return TEntry::None;
  if (ec) return TEntry::Other;
  return st.type() == std::filesystem::file_type::regular ? TEntry::File : TEntry::Other;
}

// Makes the collection at file ready for the help file qch (namespace ns;
// an empty qch: only the collection): it is a regular file or none yet, in a
// folder that exists or can be made; the help engine sets it up, and qch is
// registered in it afresh, so a rebuilt or moved help file is what the
// contents, index and search show. What is not a regular file is never
// opened (a FIFO would block the engine for good). False when the collection
// cannot be used; a failed registration's error goes to *error.
bool PrepareCollection(const QString& file, const QString& qch, const QString& ns, QString* error) {
  if (EntryAt(file) == TEntry::Other) return false;
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
  QHelpEngineCore core(file);
  core.setReadOnly(false);
  if (!core.setupData()) return false;
  if (qch.isEmpty()) return true;
  if (!core.documentationFileName(ns).isEmpty() && !core.unregisterDocumentation(ns)) {
    *error = core.error();
    return false;
  }
  if (!core.registerDocumentation(qch)) {
    *error = core.error();
    return false;
  }
  return true;
}

// A text browser that reads qthelp: pages, style sheets and pictures
// straight from the help engine.
class THelpBrowser : public QTextBrowser {
 public:
  THelpBrowser(QHelpEngine* engine, QWidget* parent) : QTextBrowser(parent), engine_(engine) {
    setOpenLinks(true);
    setOpenExternalLinks(false);
  }
  QVariant loadResource(int type, const QUrl& url) override {
    if (url.scheme() == QLatin1String("qthelp")) return engine_->fileData(url);
    return QTextBrowser::loadResource(type, url);
  }

 private:
  QHelpEngine* engine_;
};

}  // namespace

QString THelpWindow::DefaultCollectionFile() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Tavro.qhc");
}

THelpWindow::THelpWindow(const QString& qchPath, const QString& collectionFile, QWidget* parent)
    : QWidget(parent, Qt::Window), qchPath_(QFileInfo(qchPath).absoluteFilePath()) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Tavro Help"));
  // Closing the help window never ends the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(760, 520);

  OpenEngine(collectionFile);

  browser_ = new THelpBrowser(engine_, this);
  browser_->setObjectName(QStringLiteral("HelpTopic"));

  panes_ = new QTabWidget(this);
  panes_->setObjectName(QStringLiteral("HelpPanes"));
  panes_->addTab(engine_->contentWidget(), QStringLiteral("&Contents"));

  auto* indexPage = new QWidget(panes_);
  auto* indexLayout = new QVBoxLayout(indexPage);
  indexLayout->setContentsMargins(4, 4, 4, 4);
  indexLayout->addWidget(new QLabel(QStringLiteral("&Type the first letters of the word:"), indexPage));
  indexFilter_ = new QLineEdit(indexPage);
  indexFilter_->setObjectName(QStringLiteral("IndexFilter"));
  static_cast<QLabel*>(indexLayout->itemAt(0)->widget())->setBuddy(indexFilter_);
  indexLayout->addWidget(indexFilter_);
  indexLayout->addWidget(engine_->indexWidget());
  panes_->addTab(indexPage, QStringLiteral("&Index"));

  auto* searchPage = new QWidget(panes_);
  auto* searchLayout = new QVBoxLayout(searchPage);
  searchLayout->setContentsMargins(4, 4, 4, 4);
  QHelpSearchEngine* search = engine_->searchEngine();
  search->queryWidget()->setCompactMode(true);
  searchLayout->addWidget(search->queryWidget());
  searchLayout->addWidget(search->resultWidget(), 1);
  panes_->addTab(searchPage, QStringLiteral("&Search"));

  auto* back = new QToolButton(this);
  back->setText(QStringLiteral("< &Back"));
  auto* forward = new QToolButton(this);
  forward->setText(QStringLiteral("&Forward >"));
  auto* contents = new QToolButton(this);
  contents->setText(QStringLiteral("C&ontents"));
  back->setEnabled(false);
  forward->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addStretch(1);

  auto* splitter = new QSplitter(this);
  splitter->addWidget(panes_);
  splitter->addWidget(browser_);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({240, 520});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(buttons);
  layout->addWidget(splitter, 1);

  connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) { currentUrl_ = url; });
  connect(contents, &QToolButton::clicked, this, &THelpWindow::ShowContents);
  connect(engine_->contentWidget(), &QHelpContentWidget::linkActivated, this, &THelpWindow::OpenUrl);
  connect(engine_->contentModel(), &QHelpContentModel::contentsCreated, engine_->contentWidget(),
          &QTreeView::expandAll);
  connect(indexFilter_, &QLineEdit::textChanged, engine_->indexWidget(),
          [this](const QString& text) { engine_->indexWidget()->filterIndices(text); });
  connect(indexFilter_, &QLineEdit::returnPressed, engine_->indexWidget(), &QHelpIndexWidget::activateCurrentItem);
  connect(engine_->indexWidget(), &QHelpIndexWidget::documentActivated, this,
          [this](const QHelpLink& link, const QString&) { OpenUrl(link.url); });
  connect(engine_->indexWidget(), &QHelpIndexWidget::documentsActivated, this,
          [this](const QList<QHelpLink>& links, const QString&) {
            if (!links.isEmpty()) OpenUrl(links.constFirst().url);
          });
  connect(search->queryWidget(), &QHelpSearchQueryWidget::search, search,
          [search] { search->search(search->queryWidget()->searchInput()); });
  connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this, &THelpWindow::OpenUrl);

  if (!IsLoaded()) ShowMessagePage(errorText_);
}

// The engine goes first, while the temporary collection it may use is still
// there.
THelpWindow::~THelpWindow() { delete engine_; }

void THelpWindow::OpenEngine(const QString& collectionFile) {
  // The help file first: what is wrong with it no collection mends.
  QString qch = qchPath_;
  if (!QFileInfo::exists(qch)) {
    errorText_ = QStringLiteral("Cannot find the help file \"%1\".").arg(QDir::toNativeSeparators(qch));
    qch.clear();
  } else {
    namespace_ = QHelpEngineCore::namespaceName(qch);
    if (namespace_.isEmpty()) {
      errorText_ = QStringLiteral("\"%1\" is not a help file.").arg(QDir::toNativeSeparators(qch));
      qch.clear();
    }
  }
  // The collection (docs/decisions.md): the given one; a broken file there
  // is removed and built afresh; where that fails, a temporary collection.
  QString registerError;
  QString chosen = collectionFile;
  bool ready = PrepareCollection(chosen, qch, namespace_, &registerError);
  if (!ready && EntryAt(chosen) == TEntry::File && QFile::remove(chosen))
    ready = PrepareCollection(chosen, qch, namespace_, &registerError);
  if (!ready) {
    fallbackDir_ = std::make_unique<QTemporaryDir>();
    chosen = fallbackDir_->isValid() ? fallbackDir_->filePath(QStringLiteral("Tavro.qhc")) : QString();
    ready = !chosen.isEmpty() && PrepareCollection(chosen, qch, namespace_, &registerError);
  }
  if (!ready && errorText_.isEmpty()) {
    errorText_ = QStringLiteral("Cannot open the help file \"%1\": %2")
                     .arg(QDir::toNativeSeparators(qch),
                          registerError.isEmpty() ? QStringLiteral("no help collection can be written") : registerError);
  }
  engine_ = new QHelpEngine(chosen, this);
  engine_->setReadOnly(false);
  engine_->setupData();
  // The help file was registered afresh above, so its full-text index is
  // built anew, on the search engine's own thread; the window answers
  // meanwhile and a search made before it ends finds what is indexed so far.
  if (IsLoaded()) engine_->searchEngine()->reindexDocumentation();
}

void THelpWindow::OpenUrl(const QUrl& url) {
  if (!IsLoaded()) {
    ShowMessagePage(errorText_);
    return;
  }
  browser_->setSource(url);
}

void THelpWindow::ShowMessagePage(const QString& text) {
  currentUrl_ = QUrl();
  browser_->setHtml(QStringLiteral("<h2>Tavro Help</h2><p>%1</p>").arg(text.toHtmlEscaped()));
}

void THelpWindow::SelectPane(TPane pane) { panes_->setCurrentIndex(static_cast<int>(pane)); }

void THelpWindow::Present() {
  show();
  raise();
  activateWindow();
}

void THelpWindow::ShowContents() {
  SelectPane(TPane::Contents);
  if (IsLoaded()) OpenUrl(QUrl(QStringLiteral("qthelp://%1/doc/index.html").arg(namespace_)));
  Present();
}

void THelpWindow::ShowIndex() {
  SelectPane(TPane::Index);
  Present();
  indexFilter_->setFocus();
}

void THelpWindow::ShowSearch() {
  SelectPane(TPane::Search);
  Present();
  engine_->searchEngine()->queryWidget()->setFocus();
}

bool THelpWindow::ShowTopic(const QString& identifier) {
  Present();
  if (!IsLoaded()) return false;
  const QList<QHelpLink> links = engine_->documentsForIdentifier(identifier);
  if (links.isEmpty()) {
    ShowMessagePage(QStringLiteral("The help file \"%1\" has no topic %2.")
                        .arg(QDir::toNativeSeparators(qchPath_), identifier));
    return false;
  }
  OpenUrl(links.constFirst().url);
  return true;
}

void THelpWindow::ShowHelpOnHelp() { ShowTopic(QStringLiteral("usinghelp")); }

THelpWindow::TPane THelpWindow::CurrentPane() const { return static_cast<TPane>(panes_->currentIndex()); }

QUrl THelpWindow::CurrentUrl() const {
  return currentUrl_;
}

QString THelpWindow::CurrentText() const { return browser_->toPlainText(); }

// The help: the compiled Tavro.qch staged beside the data files holds the
// numbered topics 300, 305, 310 and 315, the help page, contents and an
// index; every help command opens the right pane or topic in the help
// window; a missing help file is reported by the help window and the
// program goes on; a broken help collection (garbage, unreadable, a folder,
// in a folder that takes no files) is rebuilt or replaced by a temporary
// one, and the help works.
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpEngineCore>
#include <QHelpIndexModel>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>

#include "tests/app/AppTestMain.h"
#include "tests/support/ShellFixture.h"
#include "platform/HelpWindow.h"
#include "platform/QtHelpViewer.h"
#include "tests/support/FileSystemFixtures.h"

namespace {
// The staged help file, found through TAVRO_BINARY_DIR; the test main makes the same share/tavro
// folder the working directory, which the relative lookups below rely on.
QString StagedHelp() { return qEnvironmentVariable("TAVRO_BINARY_DIR") + "/share/tavro/Tavro.qch"; }
}  // namespace

class HelpTest : public QObject {
  Q_OBJECT

 private slots:
  void compiledHelp_isStagedBesideTheData() {
    QVERIFY2(QFileInfo(StagedHelp()).isFile(), qPrintable(StagedHelp()));
    // The program finds it by the help file setting's bare name.
    QCOMPARE(CompiledHelpFile("Tavro.hlp"), QFileInfo("Tavro.qch").absoluteFilePath());
    QVERIFY(QFileInfo::exists(CompiledHelpFile("Tavro.hlp")));
    // The namespace is read from the file itself, without registering it anywhere.
    QCOMPARE(QHelpEngineCore::namespaceName(StagedHelp()), QString("org.tavro.help"));
  }

  // Besides the four numbered topics, the tuner, chord finder and help-on-help identifiers must
  // each lead to exactly one page.
  void numberedTopic_isInTheHelp_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("page");
    QTest::newRow("300 guided tour") << "300" << "tour.html";
    QTest::newRow("305 note sampler") << "305" << "notesampler.html";
    QTest::newRow("310 media player") << "310" << "mediaplayer.html";
    QTest::newRow("315 chord reference") << "315" << "chordref.html";
    QTest::newRow("320 tuner") << "320" << "tuner.html";
    QTest::newRow("330 chord finder") << "330" << "chordfinder.html";
    QTest::newRow("how to use help") << "usinghelp" << "usinghelp.html";
  }
  void numberedTopic_isInTheHelp() {
    QFETCH(QString, id);
    QFETCH(QString, page);
    QTemporaryDir dir;
    // A new collection in a temporary folder for each row, so registering the help never touches
    // the program's own collection; it must be writable for setupData to create it.
    QHelpEngineCore engine(dir.filePath("test.qhc"));
    engine.setReadOnly(false);
    QVERIFY(engine.setupData());
    QVERIFY2(engine.registerDocumentation(StagedHelp()), qPrintable(engine.error()));
    const QList<QHelpLink> links = engine.documentsForIdentifier(id);
    // Exactly one link, since an identifier that matched several pages would make the topic
    // ambiguous.
    QCOMPARE(links.size(), 1);
    QCOMPARE(links[0].url.fileName(), page);
    const QByteArray html = engine.fileData(links[0].url);
    QVERIFY(html.contains("<title>"));
    // A title and more than 200 bytes rule out an empty or stub page.
    QVERIFY(html.size() > 200);
  }

  void contentsAndIndex_areFilled() {
    QTemporaryDir dir;
    QHelpEngine engine(dir.filePath("test.qhc"));
    engine.setReadOnly(false);
    QVERIFY(engine.setupData());
    QVERIFY(engine.registerDocumentation(StagedHelp()));
    // The spies exist before the second setupData; a signal already caught needs no wait,
    // otherwise each model gets up to 10 s.
    QSignalSpy contents(engine.contentModel(), &QHelpContentModel::contentsCreated);
    QSignalSpy index(engine.indexModel(), &QHelpIndexModel::indexCreated);
    engine.setupData();
    QVERIFY(contents.count() > 0 || contents.wait(10000));
    QVERIFY(index.count() > 0 || index.wait(10000));
    QHelpContentModel* model = engine.contentModel();
    QCOMPARE(model->rowCount(), 1);  // "Tavro Help Contents"
    const QModelIndex top = model->index(0, 0);
    QCOMPARE(model->data(top, Qt::DisplayRole).toString(), QString("Tavro Help Contents"));
    QStringList sections;
    // The child titles, in order, under the single top entry.
    for (int i = 0; i < model->rowCount(top); ++i) sections << model->data(model->index(i, 0, top), Qt::DisplayRole).toString();
    QCOMPARE(sections, (QStringList{"Guided Tour", "Note Sampler", "Media Player", "Chord Reference", "Tuner",
                                    "Chord Finder", "Menus", "How to Use Help"}));
    const QStringList keywords = engine.indexModel()->stringList();
    // Besides the section titles, the index must hold the keywords "sampled notes" and "F1".
    for (const char* k : {"Guided Tour", "Note Sampler", "Media Player", "Chord Reference", "Tuner", "Chord Finder",
                          "sampled notes", "F1"})
      QVERIFY2(keywords.contains(k), k);
  }

  void helpCommand_opensPaneOrTopic_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<qint64>("data");
    QTest::addColumn<int>("pane");
    QTest::addColumn<QString>("page");  // the topic shown afterwards, "" for none
    using P = THelpWindow::TPane;
    // hcContents shows index.html; hcFinder and hcPartialKey only switch to the Index and Search
    // panes, so no page is checked for them.
    QTest::newRow("Contents") << int(hcContents) << qint64(0) << int(P::Contents) << "index.html";
    QTest::newRow("Index") << int(hcFinder) << qint64(0) << int(P::Index) << "";
    QTest::newRow("Search") << int(hcPartialKey) << qint64(0) << int(P::Search) << "";
    QTest::newRow("Guided Tour") << int(hcContext) << qint64(300) << int(P::Contents) << "tour.html";
    QTest::newRow("F1 Note Sampler") << int(hcContext) << qint64(305) << int(P::Contents) << "notesampler.html";
    QTest::newRow("F1 Media Player") << int(hcContext) << qint64(310) << int(P::Contents) << "mediaplayer.html";
    QTest::newRow("F1 Chord Reference") << int(hcContext) << qint64(315) << int(P::Contents) << "chordref.html";
    QTest::newRow("F1 Tuner") << int(hcContext) << qint64(320) << int(P::Contents) << "tuner.html";
    QTest::newRow("F1 Chord Finder") << int(hcContext) << qint64(330) << int(P::Contents) << "chordfinder.html";
    QTest::newRow("How to Use Help") << int(hcHelpOnHelp) << qint64(0) << int(P::Contents) << "usinghelp.html";
  }
  void helpCommand_opensPaneOrTopic() {
    QFETCH(int, command);
    QFETCH(qint64, data);
    QFETCH(int, pane);
    QFETCH(QString, page);
    QTemporaryDir dir;
    // A new viewer for each row, with its collection in a subfolder that does not yet exist, so
    // each command is the first one it sees.
    TQtHelpViewer viewer("Tavro.hlp", dir.filePath("collection/Tavro.qhc"));
    QVERIFY(viewer.Window() == nullptr);  // made at the first command
    viewer.HelpCommand(static_cast<THelpCommand>(command), data);
    THelpWindow* window = viewer.Window();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY2(window->IsLoaded(), qPrintable(window->ErrorText()));
    QCOMPARE(int(window->CurrentPane()), pane);
    if (!page.isEmpty()) QCOMPARE(window->CurrentUrl().fileName(), page);
    // The help window must not quit the application when it is closed.
    QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
  }

  // The search pane finds the topics that hold a word: "DADGAD" is in the
  // tuner topic only, "waveform" in the menus and the tour, a made-up word in
  // none. The index is built in the background when the window opens, so
  // the search is tried again until it answers or the bound passes.
  void search_findsTheTopicsThatHoldAWord_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("pages");  // some of the pages it must find; empty: no hit at all
    QTest::newRow("in one topic") << "DADGAD" << QStringList{"tuner.html"};
    QTest::newRow("in several") << "waveform" << QStringList{"menus.html", "tour.html"};
    QTest::newRow("in none") << "xylophonist" << QStringList{};
  }
  void search_findsTheTopicsThatHoldAWord() {
    QFETCH(QString, word);
    QFETCH(QStringList, pages);
    QTemporaryDir dir;
    TQtHelpViewer viewer("Tavro.hlp", dir.filePath("Tavro.qhc"));
    viewer.HelpCommand(hcPartialKey, 0);
    // The engine is looked up among the window's children.
    auto* engine = viewer.Window()->findChild<QHelpEngine*>();
    QVERIFY(engine != nullptr);
    QHelpSearchEngine* search = engine->searchEngine();
    QSignalSpy finished(search, &QHelpSearchEngine::searchingFinished);
    QStringList found;
    QDeadlineTimer deadline(20000);
    do {
      // Cleared before each query, so the wait below sees this query's answer and not an earlier
      // one.
      finished.clear();
      search->queryWidget()->setSearchInput(word);
      emit search->queryWidget()->search();
      QVERIFY2(finished.wait(5000), "the search did not answer");
      found.clear();
      for (const QHelpSearchResult& r : search->searchResults(0, search->searchResultCount()))
        found << r.url().fileName();
      // An empty hit list is the answer sought when no page is expected, so one answer is enough
      // then; otherwise it retries every 200 ms until the 20 s deadline.
      if (!found.isEmpty() || pages.isEmpty()) break;
      QTest::qWait(200);
    } while (!deadline.hasExpired());
    // Only a subset check: extra hits are allowed.
    for (const QString& page : pages) QVERIFY2(found.contains(page), qPrintable(word + " -> " + found.join(',')));
    if (pages.isEmpty()) QVERIFY2(found.isEmpty(), qPrintable(found.join(',')));
  }

  void unknownTopic_isReportedInTheWindow() {
    QTemporaryDir dir;
    TQtHelpViewer viewer("Tavro.hlp", dir.filePath("Tavro.qhc"));
    // 999 is not a topic; the window still opens and says so instead of raising an error.
    viewer.HelpCommand(hcContext, 999);
    QVERIFY(viewer.Window()->isVisible());
    QVERIFY(viewer.Window()->CurrentText().contains("has no topic 999"));
  }

  void brokenCollection_isRebuiltOrReplaced_andTheHelpWorks_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("rebuiltThere");  // a working collection at the path afterwards
    // rebuiltThere holds where a file at the path can be replaced; a folder there, or a folder
    // that takes no files, leaves only a temporary collection.
    QTest::newRow("garbage file") << "garbage" << true;
    QTest::newRow("unreadable file") << "unreadable" << true;
    QTest::newRow("a folder of that name") << "folder" << false;
    QTest::newRow("folder takes no files") << "locked" << false;
    QTest::newRow("garbage in a folder that takes no files") << "locked garbage" << false;
  }
  void brokenCollection_isRebuiltOrReplaced_andTheHelpWorks() {
    QFETCH(QString, kind);
    QFETCH(bool, rebuiltThere);
    QTemporaryDir dir;
    const QString folder = dir.filePath("tavro");
    const QString collection = folder + "/Tavro.qhc";
    QVERIFY(QDir().mkpath(folder));
    if (kind.contains("garbage") || kind == "unreadable") {
      QFile file(collection);
      QVERIFY(file.open(QIODevice::WriteOnly));
      // 200 lines of text, so the file is not empty but has no SQLite header.
      for (int i = 0; i < 200; ++i) file.write("not a help collection\n");
    }
    if (kind == "folder") {
      QVERIFY(QDir().mkpath(collection));
      // An entry inside the folder, checked at the end to show it was not removed.
      QFile inside(collection + "/kept.txt");
      QVERIFY(inside.open(QIODevice::WriteOnly));
    }
    std::unique_ptr<tavro_test::LockedFolder> lock;
    if (kind.startsWith("locked")) {
      lock = std::make_unique<tavro_test::LockedFolder>(QFile::encodeName(folder).toStdString());
      // Rows that need a locked folder are skipped where the fixture cannot make one.
      if (!lock->Available()) QSKIP(lock->Why().c_str());
    }
    std::unique_ptr<tavro_test::NoDacOverride> asUser;
    if (kind == "unreadable") {
      QCOMPARE(chmod(QFile::encodeName(collection).constData(), 0), 0);
      asUser = std::make_unique<tavro_test::NoDacOverride>();
      QVERIFY(asUser->Available());
      // The failed open confirms that mode 0 really makes the file unreadable for this process
      // under the NoDacOverride fixture.
      QVERIFY(!QFile(collection).open(QIODevice::ReadOnly));
    }
    // Snapshot of the folder's entries, compared at the end where the collection must be left
    // alone.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    TQtHelpViewer viewer("Tavro.hlp", collection);
    // The topic and then the contents must both load in spite of the broken collection.
    viewer.HelpCommand(hcContext, 300);
    THelpWindow* window = viewer.Window();
    QVERIFY2(window->IsLoaded(), qPrintable(window->ErrorText()));
    QCOMPARE(window->CurrentUrl().fileName(), QString("tour.html"));
    viewer.HelpCommand(hcContents, 0);
    QCOMPARE(window->CurrentUrl().fileName(), QString("index.html"));
    // Restored before the checks below, which must read the file and list the folder.
    asUser.reset();
    if (lock) lock->Unlock();

    if (rebuiltThere) {
      QFile rebuilt(collection);
      QVERIFY(rebuilt.open(QIODevice::ReadOnly));
      // A rebuilt collection is an SQLite database, whose files start with the 15 bytes "SQLite
      // format 3".
      QCOMPARE(rebuilt.read(15), QByteArray("SQLite format 3"));
    } else {
      // What was there is left alone; the help came from a temporary collection.
      QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
      if (kind == "folder") QVERIFY(QFileInfo::exists(collection + "/kept.txt"));
    }
  }

  // Help files that are not help: each is reported inside the window, at
  // every command, and nothing is raised.
  void badHelpFile_isReportedInTheWindow_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("report");
    QTest::newRow("garbage") << "garbage" << "is not a help file";
    QTest::newRow("empty") << "empty" << "is not a help file";
    QTest::newRow("a folder") << "folder" << "is not a help file";
  }
  void badHelpFile_isReportedInTheWindow() {
    QFETCH(QString, kind);
    QFETCH(QString, report);
    QTemporaryDir dir;
    const QString qch = dir.filePath("Bad.qch");
    if (kind == "folder") {
      QVERIFY(QDir().mkpath(qch));
    } else {
      QFile file(qch);
      QVERIFY(file.open(QIODevice::WriteOnly));
      // Garbage rows write text that starts with the SQLite header words but is not a database;
      // the empty row leaves the file at zero bytes.
      if (kind == "garbage")
        for (int i = 0; i < 100; ++i) file.write("SQLite format 3 is what this is not\n");
    }
    // The viewer is given Bad.hlp and reads Bad.qch, the same .hlp to .qch mapping
    // CompiledHelpFile shows above.
    TQtHelpViewer viewer(dir.filePath("Bad.hlp"), dir.filePath("collection/Tavro.qhc"));
    for (THelpCommand command : {hcContents, hcFinder, hcPartialKey, hcContext, hcHelpOnHelp}) {
      // hcContext needs a topic number; the other commands take 0.
      viewer.HelpCommand(command, command == hcContext ? 300 : 0);
      QVERIFY(viewer.Window()->isVisible());
      QVERIFY(!viewer.Window()->IsLoaded());
      QVERIFY2(viewer.Window()->ErrorText().contains(report), qPrintable(viewer.Window()->ErrorText()));
    }
    // The report must also be in the window's shown text, not only in ErrorText.
    QVERIFY2(viewer.Window()->CurrentText().contains(report), qPrintable(viewer.Window()->CurrentText()));
  }

  void missingHelpFile_isReportedByTheWindow_andTheProgramGoesOn() {
    QTemporaryDir dir;
    TQtHelpViewer viewer("Missing.hlp", dir.filePath("Tavro.qhc"));
    // The control form on the real help viewer.
    tavro_test::ShellFixture f(kWaveOk, nullptr, &viewer);
    TMain& form = *f.form();
    // Guide1 is the first help command here, so it also creates the window.
    form.Guide1->trigger();
    THelpWindow* window = viewer.Window();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(!window->IsLoaded());
    QVERIFY2(window->CurrentText().contains("Cannot find the help file"), qPrintable(window->CurrentText()));
    // The report names the .qch file looked for, not the .hlp setting.
    QVERIFY(window->CurrentText().contains("Missing.qch"));
    // Every help menu item keeps reporting the same missing file.
    for (QAction* item : {form.Contents1, form.Index1, form.SearchforHelpOn1, form.HowtoUseHelp1, form.Guide1}) {
      item->trigger();
      QVERIFY(window->CurrentText().contains("Cannot find the help file"));
    }
    window->close();
    // The program goes on.
    form.WriteB->click();
    QVERIFY(form.Writing);
    // Writing started and no dialog was shown, so the missing help left nothing modal in the way.
    QVERIFY(f.dialogs.shown.empty());
  }
};

TAVRO_APP_TEST_MAIN(HelpTest)
#include "HelpTest.moc"

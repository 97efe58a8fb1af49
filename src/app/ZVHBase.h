// ZVHBase: what the four first-use tutorials share: a modal page of
// pictures and texts that plays itself as a timed sequence of steps, with
// Back (to the first step), Next (to the following step at once) and Skip
// or Exit. Once the user pressed Next or Back no main step follows by
// itself; sub-steps already armed still run. A tutorial counts as seen
// (its key holds "1.0") as soon as it is loaded.
//
// Steps are named; their names are the Scheduler's names, and a table from
// name to step is filled by each tutorial.
#pragma once

#include "Geometry.h"
#include "View.h"
#include "ViewController.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class Button;
class Label;

// The tutorials' pictures, drawn here: the phone and its pages, the pointing
// hand, touch rings, selection marks and captioned panels (strips, rows, icons, buttons).
class TutorialPicture : public View {
    Q_OBJECT
public:
    enum class Kind { Phone, Hand, Ring, Mark, Panel };
    TutorialPicture(Kind kind, const Size& size, const QString& caption = QString(), const QColor& fill = QColor());
    Kind kind() const { return kind_; }
    QString caption() const { return caption_; }
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    Kind kind_;
    QString caption_;
    QColor fill_;
};

class ZVHBase : public ViewController {
    Q_OBJECT
public:
    static inline const QString kIntroStep = QStringLiteral("showIntroPage");
    static constexpr double kFirstStepDelay = 1.0;
    static inline const QString kBack = QStringLiteral("backButton");
    static inline const QString kNext = QStringLiteral("nextButton");
    static inline const QString kExit = QStringLiteral("exitButton");

    explicit ZVHBase(QObject* parent = nullptr);
    // The application-state key of the seen flag ("AllHelp" here).
    static QString helpKey();
    // The key of this tutorial's class.
    virtual QString key() const { return helpKey(); }

    void loadView() override;
    void viewDidLoad() override;

    // The buttons.
    void showNextPage();
    void goBack();
    void dismissMe();

    QString nextAction() const { return nextAction_; }
    bool manualSkip() const { return manualSkip_; }
    // A picture, text or button by its name ("imgHand", "textIntro", "backButton"), or none.
    View* part(const QString& name) const;
    Button* exitButton() const;
    Button* backButton() const;
    Button* nextButton() const;
    View* accView() const { return accView_.data(); }
    // The steps run so far, in order (main and sub-steps).
    QStringList stepsRun() const { return stepsRun_; }

protected:
    // The "interface file": every picture and text, placed.
    virtual void buildParts() {}
    virtual void showIntroPage() {}

    void addPicture(const QString& name, TutorialPicture::Kind kind, const Point& center, const Size& size,
                    const QString& caption = QString(), const QColor& fill = QColor());
    void addText(const QString& name, const QString& text, const Rect& frame);
    // The accessibility label of accView: the texts in this order.
    void setAccessibleTexts(const QStringList& names);
    void addStep(const QString& name, std::function<void()> step);

    // One change of a part: shown, hidden, to an opacity, to a centre.
    struct Change {
        QString part;
        std::optional<qreal> alpha;
        std::optional<Point> center;
    };
    static Change show(const QString& part) { return {part, 1.0, std::nullopt}; }
    static Change hide(const QString& part) { return {part, 0.0, std::nullopt}; }
    static Change fade(const QString& part, qreal alpha) { return {part, alpha, std::nullopt}; }
    static Change moveTo(const QString& part, qreal x, qreal y) { return {part, std::nullopt, Point(x, y)}; }
    static Change hideAt(const QString& part, qreal x, qreal y) { return {part, 0.0, Point(x, y)}; }
    static Change showAt(const QString& part, qreal x, qreal y) { return {part, 1.0, Point(x, y)}; }

    void atOnce(std::initializer_list<Change> changes);
    void animate(double duration, std::initializer_list<Change> changes) { animate(duration, 0, changes); }
    void animate(double duration, double delay, std::initializer_list<Change> changes);

    // The step machine: the main step Next runs, armed after the delay
    // unless the user took over; a sub-step is always armed; the last
    // sub-step arms the main step in nextAction unless the user took over.
    void setNext(const QString& step) { nextAction_ = step; }
    void armNext(double seconds);
    void nextMain(const QString& step, double seconds);
    void sub(const QString& step, double seconds);
    void cancelSteps(std::initializer_list<QString> steps);
    // The last step: Next hidden, the Skip button now "Exit".
    void lastStep();

    static QColor pageColor();

private:
    void run(const QString& step);
    void apply(const Change& change);

    QHash<QString, QPointer<View>> parts_;
    QHash<QString, std::function<void()>> steps_;
    QPointer<View> accView_;
    QString nextAction_;
    bool manualSkip_ = false;
    QStringList stepsRun_;
};

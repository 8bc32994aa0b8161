#include "common/DeliverOn.h"

#include <QCoreApplication>
#include <QThread>

namespace quenmar::delivery_detail {

void post(std::function<void()> call) {
    QCoreApplication* application = QCoreApplication::instance();
    // Work that ends while the application object is being destroyed (its destructor waits for the thread
    // pool) has nobody left to tell.
    Q_ASSERT_X(application || QCoreApplication::closingDown(), "deliverOn", "needs a QCoreApplication");
    if (!application) return;
    // The application object lives on the main thread: a queued call to it runs there.
    QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

void destroyOnMainThread(std::function<void()> destroy) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        destroy();
        return;
    }
    // A queued call that never runs (the application is ending) is still destroyed on the main thread.
    class Destroyer {
    public:
        explicit Destroyer(std::function<void()> destroy) : destroy_(std::move(destroy)) {}
        Destroyer(const Destroyer&) = delete;
        Destroyer& operator=(const Destroyer&) = delete;
        ~Destroyer() { destroy_(); }

    private:
        std::function<void()> destroy_;
    };
    auto destroyer = std::make_shared<Destroyer>(std::move(destroy));
    QMetaObject::invokeMethod(
        application, [destroyer = std::move(destroyer)] {}, Qt::QueuedConnection);
}

}  // namespace quenmar::delivery_detail

// tavik-et-demo: the program's window with simulated devices on loopback, so that it can be
// tried without a target or a lane server. One target and one lane server with two lanes run
// in this process; the device search finds them on loopback only, and the demo keeps its
// preferences in a file of its own.
#include <QGuiApplication>
#include <QTextStream>
#include <exception>

#include "app/program.h"
#include "demo/demo_devices.h"

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    int code = 0;
    {
        tavik::demo::DemoDevices devices;
        try {
            devices.start();
        } catch (const std::exception& error) {
            QTextStream(stderr) << "tavik-et-demo: " << error.what() << Qt::endl;
            return 2;
        }
        code = tavik::runProgram(tavik::ServiceRegistry::instance(),
                                 devices.startupOptions(tavik::demo::demoPreferencesFile()));
        // The services go before the devices they talk to, and while Qt is still there.
        tavik::ServiceRegistry::instance().clear();
    }
    return code;
}

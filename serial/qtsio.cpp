#include "serial/siolib.h"

namespace tk86 {

namespace {
// Until the QSerialPort layer is in place no port opens.
class NoSerialLib final : public SerialLib {
public:
    int sio_open(int) override { return -1; }
    int sio_close(int) override { return -1; }
    int sio_ioctl(int, int, int) override { return -1; }
    int sio_flowctrl(int, int) override { return -1; }
    int sio_DTR(int, int) override { return -1; }
    int sio_RTS(int, int) override { return -1; }
    int sio_getbaud(int) override { return -1; }
    int sio_read(int, std::uint8_t*, int) override { return -1; }
    int sio_write(int, const std::uint8_t*, int) override { return -1; }
    int sio_GetWriteTimeouts(int, std::uint32_t*) override { return -1; }
    int sio_SetWriteTimeouts(int, std::uint32_t) override { return -1; }
};
} // namespace

SerialLib& SystemSerialLib() {
    static NoSerialLib lib;
    return lib;
}

} // namespace tk86

// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the CLI figures: the least a libmodbus program does to read the four temperatures
// (station 1, function 03, four registers from 0x0028) and print them. Plain C, as mbpoll is, without
// mbpoll's pause after the port opens.
//   cli_floor DEVICE BAUD
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    modbus_t* ctx = modbus_new_rtu(argv[1], atoi(argv[2]), 'N', 8, 1);
    if (!ctx) return 1;
    uint16_t regs[4];
    int rc = 1;
    if (modbus_set_slave(ctx, 1) == 0 && modbus_connect(ctx) == 0) {
        if (modbus_read_registers(ctx, 0x28, 4, regs) == 4) {
            for (int i = 0; i < 4; ++i)
                printf("CH%d %d\n", i + 1, (int16_t)regs[i]);
            rc = 0;
        }
        modbus_close(ctx);
    }
    modbus_free(ctx);
    return rc;
}

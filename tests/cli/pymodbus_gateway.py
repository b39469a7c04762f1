#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A module behind a gateway, served by pymodbus (a Modbus stack that shares no code with tk86): a TCP
server on 127.0.0.1 holding the registers of a TK86 at station 1, speaking Modbus TCP, or with --rtu
the RTU frames over TCP. With --stations 1,2 it holds a line of modules instead, one register map
each, with values of their own (see MODULES). Prints the port it bound, then serves until it is ended.
A request for any other station goes unanswered, over Modbus TCP as over RTU: pymodbus 3.0 drops a
request for a unit it does not serve before it could answer exception 0B."""
import argparse
import asyncio

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server.async_io import ModbusTcpServer
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer

# What each module holds: internal temperature and CH1..CH4 in signed tenths (-2048 a channel
# error), its random id, its sensor types (PT100 0x00, PT1000 0x01, K 0x10, J 0x11). The tests
# check these values, so they differ in every field from one station to the next.
MODULES = {
    1: {"internal": 301, "id": 0x1234, "channels": [235, 253, 3507, 2495], "types": [0x00, 0x01, 0x10, 0x11]},
    2: {"internal": -52, "id": 0xBEEF, "channels": [-105, 1000, -2048, 4512], "types": [0x10, 0x11, 0x00, 0x01]},
}


def registers(station):
    """The register map from 0x0000 to the last offset (0x01F7) of the module at `station`."""
    module = MODULES[station]
    regs = [0] * 0x01F8
    regs[0x001E] = station  # station address
    regs[0x001F] = 5  # baud index: 9600
    regs[0x0020] = module["internal"] & 0xFFFF
    regs[0x0021] = module["id"]
    regs[0x0028:0x002C] = [v & 0xFFFF for v in module["channels"]]
    regs[0x00DC:0x00E0] = module["types"]
    return regs


def stations(text):
    listed = [int(s) for s in text.split(",")]
    unknown = [s for s in listed if s not in MODULES]
    if unknown:
        raise argparse.ArgumentTypeError(f"no module known for station {unknown[0]}")
    return listed


async def serve(framer, line):
    slaves = {
        s: ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, registers(s)), zero_mode=True) for s in line
    }
    context = ModbusServerContext(slaves=slaves, single=False)
    server = ModbusTcpServer(context, framer=framer, address=("127.0.0.1", 0))
    task = asyncio.ensure_future(server.serve_forever())
    await server.serving
    print(server.server.sockets[0].getsockname()[1], flush=True)
    await task


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rtu", action="store_true", help="RTU frames over TCP instead of Modbus TCP")
    parser.add_argument("--stations", type=stations, default=[1], help="the stations served, e.g. 1,2")
    args = parser.parse_args()
    asyncio.run(serve(ModbusRtuFramer if args.rtu else ModbusSocketFramer, args.stations))

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A module behind a gateway, served by pymodbus (a Modbus stack that shares no code with tk86): a TCP
server on 127.0.0.1 holding the registers of a TK86 at station 1, speaking Modbus TCP, or with --rtu
the RTU frames over TCP. Prints the port it bound, then serves until it is ended. A request for any
other station gets exception 0B over Modbus TCP, as a gateway answers, and nothing over RTU."""
import asyncio
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server.async_io import ModbusTcpServer
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer

# The register map from 0x0000 to the last offset (0x01F7).
REGISTERS = [0] * 0x01F8
REGISTERS[0x001E] = 1  # station address
REGISTERS[0x001F] = 5  # baud index: 9600
REGISTERS[0x0020] = 301  # internal temperature, tenths
REGISTERS[0x0021] = 0x1234  # random id
REGISTERS[0x0028:0x002C] = [235, 253, 3507, 2495]  # CH1..CH4, tenths
REGISTERS[0x00DC:0x00E0] = [0x00, 0x01, 0x10, 0x11]  # PT100, PT1000, K, J


async def serve(framer):
    block = ModbusSequentialDataBlock(0, REGISTERS)
    context = ModbusServerContext(slaves={1: ModbusSlaveContext(hr=block, zero_mode=True)}, single=False)
    server = ModbusTcpServer(context, framer=framer, address=("127.0.0.1", 0))
    task = asyncio.ensure_future(server.serve_forever())
    await server.serving
    print(server.server.sockets[0].getsockname()[1], flush=True)
    await task


if __name__ == "__main__":
    asyncio.run(serve(ModbusRtuFramer if "--rtu" in sys.argv[1:] else ModbusSocketFramer))

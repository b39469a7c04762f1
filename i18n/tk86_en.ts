<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AccessibleName</name>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>PC 波特率</source>
        <translation>PC baud rate</translation>
    </message>
    <message>
        <source>PC 停止位</source>
        <translation>PC stop bits</translation>
    </message>
    <message>
        <source>PC 校验</source>
        <translation>PC parity</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close the port</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open the port</translation>
    </message>
    <message>
        <source>自动查找模块</source>
        <translation>Search for a module</translation>
    </message>
    <message>
        <source>请求的站地址</source>
        <translation>Station address to send to</translation>
    </message>
    <message>
        <source>重启模块</source>
        <translation>Restart the module</translation>
    </message>
    <message>
        <source>CH1 温度</source>
        <translation>CH1 temperature</translation>
    </message>
    <message>
        <source>CH2 温度</source>
        <translation>CH2 temperature</translation>
    </message>
    <message>
        <source>CH3 温度</source>
        <translation>CH3 temperature</translation>
    </message>
    <message>
        <source>CH4 温度</source>
        <translation>CH4 temperature</translation>
    </message>
    <message>
        <source>读取 CH1 温度</source>
        <translation>Read CH1 temperature</translation>
    </message>
    <message>
        <source>读取 CH2 温度</source>
        <translation>Read CH2 temperature</translation>
    </message>
    <message>
        <source>读取 CH3 温度</source>
        <translation>Read CH3 temperature</translation>
    </message>
    <message>
        <source>读取 CH4 温度</source>
        <translation>Read CH4 temperature</translation>
    </message>
    <message>
        <source>读取所有通道温度</source>
        <translation>Read all four temperatures</translation>
    </message>
    <message>
        <source>重置偏移值</source>
        <translation>Reset the offsets</translation>
    </message>
    <message>
        <source>CH1 偏移值</source>
        <translation>CH1 offset</translation>
    </message>
    <message>
        <source>CH2 偏移值</source>
        <translation>CH2 offset</translation>
    </message>
    <message>
        <source>CH3 偏移值</source>
        <translation>CH3 offset</translation>
    </message>
    <message>
        <source>CH4 偏移值</source>
        <translation>CH4 offset</translation>
    </message>
    <message>
        <source>设置 CH1 偏移值</source>
        <translation>Set CH1 offset</translation>
    </message>
    <message>
        <source>设置 CH2 偏移值</source>
        <translation>Set CH2 offset</translation>
    </message>
    <message>
        <source>设置 CH3 偏移值</source>
        <translation>Set CH3 offset</translation>
    </message>
    <message>
        <source>设置 CH4 偏移值</source>
        <translation>Set CH4 offset</translation>
    </message>
    <message>
        <source>读取 CH1 偏移值</source>
        <translation>Read CH1 offset</translation>
    </message>
    <message>
        <source>读取 CH2 偏移值</source>
        <translation>Read CH2 offset</translation>
    </message>
    <message>
        <source>读取 CH3 偏移值</source>
        <translation>Read CH3 offset</translation>
    </message>
    <message>
        <source>读取 CH4 偏移值</source>
        <translation>Read CH4 offset</translation>
    </message>
    <message>
        <source>设置所有偏移值</source>
        <translation>Set all four offsets</translation>
    </message>
    <message>
        <source>读取所有偏移值</source>
        <translation>Read all four offsets</translation>
    </message>
    <message>
        <source>重置传感器类型</source>
        <translation>Reset the sensor types</translation>
    </message>
    <message>
        <source>CH1 传感器类型</source>
        <translation>CH1 sensor type</translation>
    </message>
    <message>
        <source>CH2 传感器类型</source>
        <translation>CH2 sensor type</translation>
    </message>
    <message>
        <source>CH3 传感器类型</source>
        <translation>CH3 sensor type</translation>
    </message>
    <message>
        <source>CH4 传感器类型</source>
        <translation>CH4 sensor type</translation>
    </message>
    <message>
        <source>设置 CH1 传感器类型</source>
        <translation>Set CH1 sensor type</translation>
    </message>
    <message>
        <source>设置 CH2 传感器类型</source>
        <translation>Set CH2 sensor type</translation>
    </message>
    <message>
        <source>设置 CH3 传感器类型</source>
        <translation>Set CH3 sensor type</translation>
    </message>
    <message>
        <source>设置 CH4 传感器类型</source>
        <translation>Set CH4 sensor type</translation>
    </message>
    <message>
        <source>读取 CH1 传感器类型</source>
        <translation>Read CH1 sensor type</translation>
    </message>
    <message>
        <source>读取 CH2 传感器类型</source>
        <translation>Read CH2 sensor type</translation>
    </message>
    <message>
        <source>读取 CH3 传感器类型</source>
        <translation>Read CH3 sensor type</translation>
    </message>
    <message>
        <source>读取 CH4 传感器类型</source>
        <translation>Read CH4 sensor type</translation>
    </message>
    <message>
        <source>设置所有传感器类型</source>
        <translation>Set all four sensor types</translation>
    </message>
    <message>
        <source>读取所有传感器类型</source>
        <translation>Read all four sensor types</translation>
    </message>
    <message>
        <source>模块站地址</source>
        <translation>Module station address</translation>
    </message>
    <message>
        <source>设置模块站地址</source>
        <translation>Set the module station address</translation>
    </message>
    <message>
        <source>读取模块站地址</source>
        <translation>Read the module station address</translation>
    </message>
    <message>
        <source>模块波特率</source>
        <translation>Module baud rate</translation>
    </message>
    <message>
        <source>设置模块波特率</source>
        <translation>Set the module baud rate</translation>
    </message>
    <message>
        <source>读取模块波特率</source>
        <translation>Read the module baud rate</translation>
    </message>
    <message>
        <source>模块停止位</source>
        <translation>Module stop bits</translation>
    </message>
    <message>
        <source>设置模块停止位</source>
        <translation>Set the module stop bits</translation>
    </message>
    <message>
        <source>读取模块停止位</source>
        <translation>Read the module stop bits</translation>
    </message>
    <message>
        <source>模块校验</source>
        <translation>Module parity</translation>
    </message>
    <message>
        <source>设置模块校验</source>
        <translation>Set the module parity</translation>
    </message>
    <message>
        <source>读取模块校验</source>
        <translation>Read the module parity</translation>
    </message>
    <message>
        <source>模块内部温度</source>
        <translation>Module internal temperature</translation>
    </message>
    <message>
        <source>读取模块内部温度</source>
        <translation>Read the internal temperature</translation>
    </message>
    <message>
        <source>模块 ID</source>
        <translation>Module ID</translation>
    </message>
    <message>
        <source>读取模块 ID</source>
        <translation>Read the module ID</translation>
    </message>
    <message>
        <source>通信监视器</source>
        <translation>Traffic monitor</translation>
    </message>
    <message>
        <source>清除通信监视器</source>
        <translation>Clear the traffic monitor</translation>
    </message>
    <message>
        <source>记录间隔(秒)</source>
        <translation>Logging interval (s)</translation>
    </message>
    <message>
        <source>开始记录</source>
        <translation>Start logging</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop logging</translation>
    </message>
    <message>
        <source>记录文件</source>
        <translation>Log file</translation>
    </message>
    <message>
        <source>选择记录文件</source>
        <translation>Choose the log file</translation>
    </message>
    <message>
        <source>温度曲线</source>
        <translation>Temperature chart</translation>
    </message>
    <message>
        <source>数据记录菜单栏</source>
        <translation>Data logger menu bar</translation>
    </message>
    <message>
        <source>记录菜单</source>
        <translation>Record menu</translation>
    </message>
    <message>
        <source>图表菜单</source>
        <translation>Chart menu</translation>
    </message>
    <message>
        <source>右轴序列菜单</source>
        <translation>Right axis series menu</translation>
    </message>
    <message>
        <source>曲线跟随最新数据</source>
        <translation>Chart follows the newest values</translation>
    </message>
    <message>
        <source>曲线坐标轴</source>
        <translation>Chart value axes</translation>
    </message>
    <message>
        <source>显示的记录站地址</source>
        <translation>Station of the record shown</translation>
    </message>
    <message>
        <source>超限状态</source>
        <translation>Limit state</translation>
    </message>
    <message>
        <source>CH1 下限</source>
        <translation>CH1 low limit</translation>
    </message>
    <message>
        <source>CH1 上限</source>
        <translation>CH1 high limit</translation>
    </message>
    <message>
        <source>CH2 下限</source>
        <translation>CH2 low limit</translation>
    </message>
    <message>
        <source>CH2 上限</source>
        <translation>CH2 high limit</translation>
    </message>
    <message>
        <source>CH3 下限</source>
        <translation>CH3 low limit</translation>
    </message>
    <message>
        <source>CH3 上限</source>
        <translation>CH3 high limit</translation>
    </message>
    <message>
        <source>CH4 下限</source>
        <translation>CH4 low limit</translation>
    </message>
    <message>
        <source>CH4 上限</source>
        <translation>CH4 high limit</translation>
    </message>
    <message>
        <source>记录的站地址</source>
        <translation>Stations to log</translation>
    </message>
</context>
<context>
    <name>Device</name>
    <message>
        <source>非法功能</source>
        <translation>Illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>Illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>Illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>Server device failure</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Acknowledge</translation>
    </message>
    <message>
        <source>从站设备忙</source>
        <translation>Server device busy</translation>
    </message>
    <message>
        <source>否定确认</source>
        <translation>Negative acknowledge</translation>
    </message>
    <message>
        <source>存储奇偶性差错</source>
        <translation>Memory parity error</translation>
    </message>
    <message>
        <source>网关路径不可用</source>
        <translation>Gateway path unavailable</translation>
    </message>
    <message>
        <source>网关目标设备无响应</source>
        <translation>Gateway target device failed to respond</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>站地址须为0到255之间的整数!</source>
        <translation>The station address must be a whole number from 0 to 255!</translation>
    </message>
    <message>
        <source>新站地址须为0到255之间的整数!</source>
        <translation>The new station address must be a whole number from 0 to 255!</translation>
    </message>
    <message>
        <source>偏移值须为-3276.8到3276.7之间的数字!</source>
        <translation>: the offset must be a number from -3276.8 to 3276.7!</translation>
    </message>
    <message>
        <source>请先选择<byte value="xd"/>
</source>
        <translation>Please choose first<byte value="xd"/>
</translation>
    </message>
</context>
<context>
    <name>StatusText</name>
    <message>
        <source>未打开</source>
        <translation>Closed</translation>
    </message>
    <message>
        <source> %1 8-%2-%3 已打开</source>
        <translation> %1 8-%2-%3 open</translation>
    </message>
    <message>
        <source>发送 %1  接收 %2  错误 %3</source>
        <translation>Sent %1  Received %2  Errors %3</translation>
    </message>
    <message>
        <source>应答正常</source>
        <translation>Answered</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No reply</translation>
    </message>
    <message>
        <source>CRC 校验错误</source>
        <translation>CRC error</translation>
    </message>
    <message>
        <source>异常应答 </source>
        <translation>Exception </translation>
    </message>
    <message>
        <source>应答来自站 %1</source>
        <translation>Reply from station %1</translation>
    </message>
    <message>
        <source>应答长度不符</source>
        <translation>Wrong reply length</translation>
    </message>
    <message>
        <source>发送失败</source>
        <translation>Send failed</translation>
    </message>
    <message>
        <source>  未请求 %1</source>
        <translation>  unrequested %1</translation>
    </message>
    <message>
        <source>等待应答...</source>
        <translation>Awaiting reply...</translation>
    </message>
    <message>
        <source>%1 已被进程 %2 占用</source>
        <translation>%1 busy: held by process %2</translation>
    </message>
    <message>
        <source>%1 已被 %2 (pid %3) 占用</source>
        <translation>%1 busy: held by %2 (pid %3)</translation>
    </message>
    <message>
        <source>未知波特率代码 %1</source>
        <translation>unknown baud rate code %1</translation>
    </message>
    <message>
        <source>未知停止位代码 %1</source>
        <translation>unknown stop bits code %1</translation>
    </message>
    <message>
        <source>未知校验代码 %1</source>
        <translation>unknown parity code %1</translation>
    </message>
    <message>
        <source>未知传感器类型代码 %1</source>
        <translation>unknown sensor type code %1</translation>
    </message>
    <message>
        <source>网关 已打开</source>
        <translation>gateway, open</translation>
    </message>
    <message>
        <source>网关 正在连接</source>
        <translation>gateway, connecting</translation>
    </message>
    <message>
        <source>网关 连接被拒绝</source>
        <translation>gateway, connection refused</translation>
    </message>
    <message>
        <source>网关 连接超时</source>
        <translation>gateway, connection timed out</translation>
    </message>
    <message>
        <source>网关 找不到主机</source>
        <translation>gateway, host not found</translation>
    </message>
    <message>
        <source>网关 连接已断开</source>
        <translation>gateway, connection lost</translation>
    </message>
    <message>
        <source>网关 连接失败</source>
        <translation>gateway, connection failed</translation>
    </message>
    <message>
        <source>线路参数由网关设定: 这里的波特率、停止位和校验不起作用</source>
        <translation>The gateway holds the line settings: the rate, stop bits and parity here do not apply</translation>
    </message>
</context>
<context>
    <name>frmLogger</name>
    <message>
        <source>数据记录</source>
        <translation>Data logger</translation>
    </message>
    <message>
        <source>间隔(秒)</source>
        <translation>Interval (s)</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>数据记录文件</source>
        <translation>Data log file</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv);;所有文件 (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>设备温度</source>
        <translation>Module temperature</translation>
    </message>
    <message>
        <source>—</source>
        <translation>—</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>温度(℃)</source>
        <translation>Temperature (℃)</translation>
    </message>
    <message>
        <source>周期: %1  缺失应答: %2  跳过: %3</source>
        <translation>Cycles: %1  missed replies: %2  skipped: %3</translation>
    </message>
    <message>
        <source>记录中</source>
        <translation>logging</translation>
    </message>
    <message>
        <source>请先选择文件</source>
        <translation>Choose a file first</translation>
    </message>
    <message>
        <source>文件写入失败: </source>
        <translation>Writing the file failed: </translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation>the port was closed</translation>
    </message>
    <message>
        <source>设备已断开 (发送失败)</source>
        <translation>the device is gone (send failed)</translation>
    </message>
    <message>
        <source>请求未发送</source>
        <translation>a request was not sent</translation>
    </message>
    <message>
        <source>文件写入失败</source>
        <translation>writing the file failed</translation>
    </message>
    <message>
        <source>数据记录已停止: </source>
        <translation>Data logging stopped: </translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>图表</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>打开记录...</source>
        <translation>Open record...</translation>
    </message>
    <message>
        <source>导出图表...</source>
        <translation>Export chart...</translation>
    </message>
    <message>
        <source>限值...</source>
        <translation>Limits...</translation>
    </message>
    <message>
        <source>跟随最新</source>
        <translation>Follow newest</translation>
    </message>
    <message>
        <source>右轴上的序列</source>
        <translation>Series on the right axis</translation>
    </message>
    <message>
        <source>坐标轴</source>
        <translation>Axes</translation>
    </message>
    <message>
        <source>共用一个</source>
        <translation>One shared</translation>
    </message>
    <message>
        <source>第二坐标轴</source>
        <translation>Second axis</translation>
    </message>
    <message>
        <source>各自范围</source>
        <translation>Each its own range</translation>
    </message>
    <message>
        <source>站</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>打开记录</source>
        <translation>Open record</translation>
    </message>
    <message>
        <source>无法打开记录: %1</source>
        <translation>Cannot open the record: %1</translation>
    </message>
    <message>
        <source>无法打开记录: 不是普通文件</source>
        <translation>Cannot open the record: not a regular file</translation>
    </message>
    <message>
        <source>不是数据记录文件: 第一行应为 time,CH1,CH2,CH3,CH4,device_temp</source>
        <translation>Not a data logger record: the first line should be time,CH1,CH2,CH3,CH4,device_temp</translation>
    </message>
    <message>
        <source>已读取 %1 行。</source>
        <translation>%1 rows read.</translation>
    </message>
    <message>
        <source>最后一行不完整, 已略去。</source>
        <translation>The last line is incomplete and was left out.</translation>
    </message>
    <message>
        <source>%1 行不是记录行, 已略去。</source>
        <translation>%1 lines are not rows of a record and were left out.</translation>
    </message>
    <message>
        <source>记录过长, 只读取了前 %1 行。</source>
        <translation>The record is too long: only its first %1 rows were read.</translation>
    </message>
    <message>
        <source>记录: %1 行</source>
        <translation>Record: %1 rows</translation>
    </message>
    <message>
        <source>站 %1: %2 行</source>
        <translation>Station %1: %2 rows</translation>
    </message>
    <message>
        <source>导出图表</source>
        <translation>Export chart</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png);;PDF 文件 (*.pdf)</source>
        <translation>PNG images (*.png);;PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>图表只能保存为 .png 或 .pdf 文件</source>
        <translation>The chart can only be saved as a .png or .pdf file</translation>
    </message>
    <message>
        <source>图表保存失败: %1</source>
        <translation>The chart could not be saved: %1</translation>
    </message>
    <message>
        <source>限值</source>
        <translation>Limits</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>High</translation>
    </message>
    <message>
        <source>单位 ℃, 最多一位小数; 空白为不设限值。</source>
        <translation>In °C, at most one decimal; empty for no limit.</translation>
    </message>
    <message>
        <source>%1 的限值不是数值</source>
        <translation>A limit of %1 is not a number</translation>
    </message>
    <message>
        <source>%1 的下限须小于上限</source>
        <translation>The low limit of %1 must be below its high limit</translation>
    </message>
    <message>
        <source>超限: %1</source>
        <translation>Outside the limits: %1</translation>
    </message>
    <message>
        <source>是文件夹</source>
        <translation>is a folder</translation>
    </message>
    <message>
        <source>是命名管道, 不是普通文件</source>
        <translation>is a named pipe, not a regular file</translation>
    </message>
    <message>
        <source>是设备, 不是普通文件</source>
        <translation>is a device, not a regular file</translation>
    </message>
    <message>
        <source>是套接字, 不是普通文件</source>
        <translation>is a socket, not a regular file</translation>
    </message>
    <message>
        <source>另一个程序正在记录到此文件</source>
        <translation>another program is logging into this file</translation>
    </message>
    <message>
        <source>文件已被删除、改名或替换, 无法在原路径继续: </source>
        <translation>the file was deleted, renamed or replaced, and logging cannot go on at its path: </translation>
    </message>
    <message>
        <source>文件已被删除、改名或替换, 记录继续写入 %1</source>
        <translation>the file was deleted, renamed or replaced: logging goes on in %1</translation>
    </message>
    <message>
        <source>已删除文件末尾不完整的一行 (%1 字节)</source>
        <translation>dropped an unfinished last line (%1 bytes) from the end of the file</translation>
    </message>
    <message>
        <source>数据记录未开始: </source>
        <translation>Logging not started: </translation>
    </message>
    <message>
        <source>%1, 所有站</source>
        <translation>%1, all stations</translation>
    </message>
    <message>
        <source>站 %1</source>
        <translation>Station %1</translation>
    </message>
    <message>
        <source>表头与本次记录的列不同 (有无 station 列), 不续写</source>
        <translation>its header has other columns than this run&apos;s (with or without station): not appended to</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>station address</translation>
    </message>
    <message>
        <source>没有站</source>
        <translation>no station given</translation>
    </message>
    <message>
        <source>逗号之间为空</source>
        <translation>an empty item between commas</translation>
    </message>
    <message>
        <source>&apos;%1&apos; 不是站 (1 到 255) 也不是范围 (5-8)</source>
        <translation>&apos;%1&apos; is no station (1 to 255) nor range (5-8)</translation>
    </message>
    <message>
        <source>&apos;%1&apos;: 0 是广播地址, 不是站</source>
        <translation>&apos;%1&apos;: 0 is the broadcast address, no station</translation>
    </message>
    <message>
        <source>&apos;%1&apos; 超出站 1 到 255</source>
        <translation>&apos;%1&apos; is beyond the stations 1 to 255</translation>
    </message>
    <message>
        <source>范围 &apos;%1&apos; 是降序的 (请从小到大写)</source>
        <translation>the range &apos;%1&apos; runs downward (write it from low to high)</translation>
    </message>
    <message>
        <source>站 %1 重复</source>
        <translation>station %1 is given twice</translation>
    </message>
    <message>
        <source>超过 %1 个站</source>
        <translation>more than %1 stations</translation>
    </message>
    <message>
        <source>站列表 &apos;%1&apos; 有误: %2</source>
        <translation>The station list &apos;%1&apos; is wrong: %2</translation>
    </message>
    <message>
        <source>%1 个站的读取约需 %2 秒, 长于间隔: 周期将被跳过</source>
        <translation>the reads of %1 stations take about %2 s, longer than the interval: cycles will be skipped</translation>
    </message>
    <message>
        <source>%1 的表头与本次记录的列不同 (有无 station 列), 不能续写。
改为记录到 %2?</source>
        <translation>%1 has a header with other columns than this run&apos;s (with or without station) and is not appended to.
Log into %2 instead?</translation>
    </message>
    <message>
        <source>图表不可用: 无法加载图表模块。数据照常记录到 CSV 文件。
%1</source>
        <translation>The chart is unavailable: its module could not be loaded. Data are logged to the CSV file as usual.
%1</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>TK86调试软件</source>
        <translation>TK86 Debug Tool</translation>
    </message>
    <message>
        <source>通迅口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>不支持43000</source>
        <translation>43000 is not supported</translation>
    </message>
    <message>
        <source>PC端停止位不支持1.5位</source>
        <translation>The PC cannot use 1.5 stop bits</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Auto search</translation>
    </message>
    <message>
        <source>请先关闭串口</source>
        <translation>Close the port first</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Addr</translation>
    </message>
    <message>
        <source>需要配置的设备的站地址，广播请用0</source>
        <translation>Station address of the module to configure; 0 broadcasts</translation>
    </message>
    <message>
        <source>重启模块</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>实时温度(℃)</source>
        <translation>Temperature (℃)</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>读取所有</source>
        <translation>Read all</translation>
    </message>
    <message>
        <source>偏移值设置</source>
        <translation>Offsets</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>设置范围为(-12.8~12.7)</source>
        <translation>Range -12.8 to 12.7</translation>
    </message>
    <message>
        <source>设置所有</source>
        <translation>Set all</translation>
    </message>
    <message>
        <source>传感器类型设置</source>
        <translation>Sensor types</translation>
    </message>
    <message>
        <source>读取CH1</source>
        <translation>Get CH1</translation>
    </message>
    <message>
        <source>读取CH2</source>
        <translation>Get CH2</translation>
    </message>
    <message>
        <source>读取CH3</source>
        <translation>Get CH3</translation>
    </message>
    <message>
        <source>读取CH4</source>
        <translation>Get CH4</translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>随机ID，会重复</source>
        <translation>Random ID, may repeat</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>PC端不支持1.5，可使用2.0停止位测试</source>
        <translation>The PC cannot use 1.5; test with 2.0 stop bits</translation>
    </message>
    <message>
        <source>设备温度</source>
        <translation>Module temperature</translation>
    </message>
    <message>
        <source>模块的内部温度</source>
        <translation>The module&apos;s internal temperature</translation>
    </message>
    <message>
        <source>请选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>本软件不支持43000波特率
自动查找功能只能接一个设备
</source>
        <translation>This tool does not support 43000 bit/s
Auto search works with one module only
</translation>
    </message>
    <message>
        <source>TK86 调试软件 </source>
        <translation>TK86 Debug Tool </translation>
    </message>
    <message>
        <source>COM-%1, 波特率 = %2</source>
        <translation>COM-%1, baud rate = %2</translation>
    </message>
    <message>
        <source>开始检测: </source>
        <translation>Trying: </translation>
    </message>
    <message>
        <source>完成检测: </source>
        <translation>Tried: </translation>
    </message>
    <message>
        <source>通讯正常</source>
        <translation>answered</translation>
    </message>
    <message>
        <source>通讯超时</source>
        <translation>timed out</translation>
    </message>
    <message>
        <source>收到: </source>
        <translation>Got: </translation>
    </message>
    <message>
        <source>检测完成!</source>
        <translation>Search done!</translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>The port is not open!</translation>
    </message>
    <message>
        <source>发送失败!</source>
        <translation>Send failed!</translation>
    </message>
    <message>
        <source>发送: </source>
        <translation>Sent: </translation>
    </message>
    <message>
        <source>丢弃: </source>
        <translation>Dropped: </translation>
    </message>
    <message>
        <source>接收: </source>
        <translation>Received: </translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>保存通信记录...</source>
        <translation>Save traffic log...</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>刷新串口列表</source>
        <translation>Refresh port list</translation>
    </message>
    <message>
        <source>数据记录...</source>
        <translation>Data logger...</translation>
    </message>
    <message>
        <source>选项(&amp;O)</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>监视器显示时间</source>
        <translation>Time stamps in the monitor</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>保存通信记录</source>
        <translation>Save traffic log</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>保存失败: </source>
        <translation>Save failed: </translation>
    </message>
    <message>
        <source>TK86 调试软件 %1
TK86 温度变送模块的配置与诊断工具

许可证: GNU General Public License v3.0 or later
Qt %2, libmodbus %3

%4</source>
        <translation>TK86 Debug Tool %1
Configuration and diagnostic tool for the TK86 temperature transmitter module

Licence: GNU General Public License v3.0 or later
Qt %2, libmodbus %3

%4</translation>
    </message>
    <message>
        <source>未发现串口!</source>
        <translation>No serial port found!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>目标是文件夹, 不是普通文件</source>
        <translation>the target is a folder, not a regular file</translation>
    </message>
    <message>
        <source>目标是命名管道 (FIFO), 不是普通文件</source>
        <translation>the target is a named pipe (FIFO), not a regular file</translation>
    </message>
    <message>
        <source>目标是设备, 不是普通文件</source>
        <translation>the target is a device, not a regular file</translation>
    </message>
    <message>
        <source>目标是套接字, 不是普通文件</source>
        <translation>the target is a socket, not a regular file</translation>
    </message>
    <message>
        <source>目标是指向不存在之处的符号链接</source>
        <translation>the target is a symbolic link to nothing</translation>
    </message>
    <message>
        <source>校验错误: </source>
        <translation>CRC error: </translation>
    </message>
    <message>
        <source>添加网络端口</source>
        <translation>Add network port</translation>
    </message>
    <message>
        <source>网关的地址和端口 (RTU over TCP):</source>
        <translation>Address and port of the gateway (RTU over TCP):</translation>
    </message>
    <message>
        <source>不是网关地址: %1
请输入 主机:端口, 如 192.168.1.10:4001</source>
        <translation>Not a gateway address: %1
Enter host:port, for example 192.168.1.10:4001</translation>
    </message>
    <message>
        <source>添加网络端口...</source>
        <translation>Add network port...</translation>
    </message>
    <message>
        <source>保存模块配置...</source>
        <translation>Save module profile...</translation>
    </message>
    <message>
        <source>应用模块配置...</source>
        <translation>Apply module profile...</translation>
    </message>
    <message>
        <source>数据记录正在进行, 请先停止记录。</source>
        <translation>The data logger is logging: stop it first.</translation>
    </message>
    <message>
        <source>保存模块配置</source>
        <translation>Save module profile</translation>
    </message>
    <message>
        <source>从站 %1 读取传感器类型、偏移值和通信参数, 保存为模块配置文件。</source>
        <translation>Read the sensor types, offsets and line settings from station %1 and save them as a module profile.</translation>
    </message>
    <message>
        <source>包括站地址</source>
        <translation>Include the station address</translation>
    </message>
    <message>
        <source>模块配置 (*.json);;所有文件 (*)</source>
        <translation>Module profiles (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>应用模块配置</source>
        <translation>Apply module profile</translation>
    </message>
    <message>
        <source>无法读取: </source>
        <translation>Cannot read: </translation>
    </message>
    <message>
        <source>无法读取: 文件大于 1 MB, 不是模块配置</source>
        <translation>Cannot read: the file is larger than 1 MB, not a module profile</translation>
    </message>
    <message>
        <source>不是可用的模块配置: </source>
        <translation>Not a usable module profile: </translation>
    </message>
    <message>
        <source>将以下设置写入站 %1, 然后回读:</source>
        <translation>These settings will be written to station %1, then read back:</translation>
    </message>
    <message>
        <source>新的通信参数和站地址在模块重启后生效。</source>
        <translation>New line settings and a new station address take effect when the module restarts.</translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation>the port was closed</translation>
    </message>
    <message>
        <source>未发送</source>
        <translation>not sent</translation>
    </message>
    <message>
        <source>未写入文件。</source>
        <translation>Nothing was written to the file.</translation>
    </message>
    <message>
        <source>读取 %1: %2</source>
        <translation>reading %1: %2</translation>
    </message>
    <message>
        <source>模块配置已保存: %1</source>
        <translation>Module profile saved: %1</translation>
    </message>
    <message>
        <source>模块配置已保存。以下值在应用时会被拒绝:</source>
        <translation>Module profile saved. These values will be refused when it is applied:</translation>
    </message>
    <message>
        <source>应用失败: 写入 %1: %2</source>
        <translation>Apply failed: writing %1: %2</translation>
    </message>
    <message>
        <source>配置的其余部分未写入。</source>
        <translation>The rest of the profile was not written.</translation>
    </message>
    <message>
        <source>回读失败: 读取 %1: %2</source>
        <translation>Read-back failed: reading %1: %2</translation>
    </message>
    <message>
        <source>回读: </source>
        <translation>Read-back: </translation>
    </message>
    <message>
        <source>已写入站 %1, 回读全部一致。</source>
        <translation>Written to station %1; the read-back matches in every field.</translation>
    </message>
    <message>
        <source>%1: 配置为 %2, 模块为 %3</source>
        <translation>%1: the profile has %2, the module %3</translation>
    </message>
    <message>
        <source>已写入站 %1, 回读与配置不一致:</source>
        <translation>Written to station %1; the read-back differs:</translation>
    </message>
</context>
<context>
    <name>frmSplash</name>
    <message>
        <source>版权信息</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>TK86 温度变送模块调试软件 岚栖测控电子有限公司</source>
        <translation>TK86 temperature module tool, Lanqi Measurement &amp; Control Electronics</translation>
    </message>
</context>
<context>
    <name>tk86::MonitorBox</name>
    <message>
        <source>剪切(&amp;T)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>复制(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>粘贴(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>全选(&amp;A)</source>
        <translation>Select &amp;All</translation>
    </message>
    <message>
        <source>撤消(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>重做(&amp;R)</source>
        <translation>&amp;Redo</translation>
    </message>
</context>
</TS>

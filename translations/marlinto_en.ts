<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>BatchController</name>
    <message>
        <source>转换引擎初始化完成</source>
        <translation>Conversion engine ready</translation>
    </message>
    <message>
        <source>FFmpeg可用: </source>
        <translation>FFmpeg available: </translation>
    </message>
    <message>
        <source>是</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>no</translation>
    </message>
    <message>
        <source>转换引擎初始化失败: %1</source>
        <translation>The conversion engine could not start: %1</translation>
    </message>
    <message>
        <source>开始转换 %1 个文件...</source>
        <translation>Converting %1 file(s)...</translation>
    </message>
    <message>
        <source>转换已停止</source>
        <translation>Conversion stopped</translation>
    </message>
    <message>
        <source>跳过 %1 个不适用于当前模式的文件: %2</source>
        <translation>Skipped %1 file(s) the current mode cannot take: %2</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1: 已取消转换</source>
        <translation>%1: conversion cancelled</translation>
    </message>
    <message>
        <source>正在停止转换...</source>
        <translation>Stopping the conversion...</translation>
    </message>
    <message>
        <source>转换失败</source>
        <translation>Conversion failed</translation>
    </message>
    <message>
        <source>转换任务已完成</source>
        <translation>All conversions finished</translation>
    </message>
    <message>
        <source>已暂停转换</source>
        <translation>Conversion paused</translation>
    </message>
    <message>
        <source>继续转换</source>
        <translation>Conversion resumed</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>剩余时间：测量中</source>
        <translation>Time left: measuring</translation>
    </message>
</context>
<context>
    <name>BatchFile</name>
    <message>
        <source>应为对象，如 {&quot;input&quot;: &quot;a.mp4&quot;}</source>
        <translation>should be an object, like {&quot;input&quot;: &quot;a.mp4&quot;}</translation>
    </message>
    <message>
        <source>未知的键 %1（可用: input, preset, options）</source>
        <translation>unknown key %1 (known: input, preset, options)</translation>
    </message>
    <message>
        <source>缺少输入文件（input）</source>
        <translation>the input file (input) is missing</translation>
    </message>
    <message>
        <source>输入文件（input）的路径含有无效的字符</source>
        <translation>the input file&apos;s path (input) holds an invalid character</translation>
    </message>
    <message>
        <source>预设（preset）应为预设的名称</source>
        <translation>the preset (preset) should be a preset&apos;s name</translation>
    </message>
    <message>
        <source>找不到预设“%1”（运行 marlinto-cli --list-presets 查看可用的预设）</source>
        <translation>no preset &quot;%1&quot; (run marlinto-cli --list-presets to see the presets)</translation>
    </message>
    <message>
        <source>设置（options）应为对象，键与预设文件的设置相同</source>
        <translation>the settings (options) should be an object with the keys of a preset file&apos;s settings</translation>
    </message>
    <message>
        <source>批处理文件太大（最多 %1 MB）</source>
        <translation>The batch file is too large (at most %1 MB)</translation>
    </message>
    <message>
        <source>批处理文件应为一个列表: [{&quot;input&quot;: &quot;a.mp4&quot;}, …]</source>
        <translation>A batch file should be a list: [{&quot;input&quot;: &quot;a.mp4&quot;}, …]</translation>
    </message>
    <message>
        <source>批处理文件中没有文件</source>
        <translation>The batch file lists no files</translation>
    </message>
    <message>
        <source>批处理文件中的文件太多（最多 %1 个）</source>
        <translation>The batch file lists too many files (at most %1)</translation>
    </message>
    <message>
        <source>批处理文件第 %1 项: %2</source>
        <translation>Batch file, entry %1: %2</translation>
    </message>
    <message>
        <source>批处理文件第 %1 项（%2）: %3</source>
        <translation>Batch file, entry %1 (%2): %3</translation>
    </message>
</context>
<context>
    <name>BatchNotifier</name>
    <message>
        <source>Marlinto 转换结束</source>
        <translation>Marlinto: conversion finished</translation>
    </message>
    <message>
        <source>成功 %1 个，失败 %2 个</source>
        <translation>%1 succeeded, %2 failed</translation>
    </message>
    <message>
        <source>，请在窗口中查看失败原因</source>
        <translation>; see the window for the reasons</translation>
    </message>
</context>
<context>
    <name>BatchRun</name>
    <message>
        <source>等待转换 %1/%2...</source>
        <translation>Waiting %1/%2...</translation>
    </message>
</context>
<context>
    <name>BuiltInPreset</name>
    <message>
        <source>网页分享 H.264 720p 平衡</source>
        <translation>Web sharing H.264 720p balanced</translation>
    </message>
    <message>
        <source>手机 H.264 1080p</source>
        <translation>Phone H.264 1080p</translation>
    </message>
    <message>
        <source>高质量存档 H.265 高压缩</source>
        <translation>High-quality archive H.265 smallest</translation>
    </message>
    <message>
        <source>录像整理</source>
        <translation>Tidy recordings</translation>
    </message>
    <message>
        <source>WebM VP9</source>
        <translation>WebM VP9</translation>
    </message>
    <message>
        <source>聊天软件 25 MB 以内</source>
        <translation>Chat apps, under 25 MB</translation>
    </message>
    <message>
        <source>GIF 表情 480 px 10 fps</source>
        <translation>GIF sticker 480 px 10 fps</translation>
    </message>
    <message>
        <source>提取音频 MP3 192k</source>
        <translation>Extract audio MP3 192k</translation>
    </message>
    <message>
        <source>无损音频 FLAC</source>
        <translation>Lossless audio FLAC</translation>
    </message>
    <message>
        <source>直接复制为 MP4</source>
        <translation>Copy into MP4</translation>
    </message>
</context>
<context>
    <name>Choice</name>
    <message>
        <source>保持原速</source>
        <translation>Original speed</translation>
    </message>
    <message>
        <source>保持原帧率</source>
        <translation>Original frame rate</translation>
    </message>
    <message>
        <source>保持原分辨率</source>
        <translation>Original resolution</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>保持原编码</source>
        <translation>Original codec</translation>
    </message>
    <message>
        <source>保持原声道</source>
        <translation>Original channels</translation>
    </message>
    <message>
        <source>单声道</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>保持原采样率</source>
        <translation>Original sample rate</translation>
    </message>
    <message>
        <source>保持原比特率</source>
        <translation>Original bitrate</translation>
    </message>
    <message>
        <source>低</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>高</source>
        <translation>High</translation>
    </message>
    <message>
        <source>最高</source>
        <translation>Highest</translation>
    </message>
    <message>
        <source>视频转视频</source>
        <translation>Video to video</translation>
    </message>
    <message>
        <source>视频转GIF</source>
        <translation>Video to GIF</translation>
    </message>
    <message>
        <source>视频转音频</source>
        <translation>Video to audio</translation>
    </message>
    <message>
        <source>GIF转视频</source>
        <translation>GIF to video</translation>
    </message>
    <message>
        <source>直接复制（不重新编码）</source>
        <translation>Copy (no re-encoding)</translation>
    </message>
    <message>
        <source>极快</source>
        <translation>Fastest</translation>
    </message>
    <message>
        <source>快</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>平衡</source>
        <translation>Balanced</translation>
    </message>
    <message>
        <source>高压缩</source>
        <translation>Smallest</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>网络 −16 LUFS</source>
        <translation>Web −16 LUFS</translation>
    </message>
    <message>
        <source>广播 −23 LUFS</source>
        <translation>Broadcast −23 LUFS</translation>
    </message>
    <message>
        <source>转为 SDR</source>
        <translation>Convert to SDR</translation>
    </message>
    <message>
        <source>保持 HDR</source>
        <translation>Keep HDR</translation>
    </message>
    <message>
        <source>不旋转</source>
        <translation>No rotation</translation>
    </message>
    <message>
        <source>顺时针 90°</source>
        <translation>90° right</translation>
    </message>
    <message>
        <source>180°</source>
        <translation>180°</translation>
    </message>
    <message>
        <source>逆时针 90°</source>
        <translation>90° left</translation>
    </message>
    <message>
        <source>不翻转</source>
        <translation>No flip</translation>
    </message>
    <message>
        <source>水平翻转</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>垂直翻转</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>开启</source>
        <translation>On</translation>
    </message>
    <message>
        <source>轻</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>强</source>
        <translation>Strong</translation>
    </message>
    <message>
        <source>8 位</source>
        <translation>8-bit</translation>
    </message>
    <message>
        <source>10 位</source>
        <translation>10-bit</translation>
    </message>
    <message>
        <source>同输入</source>
        <translation>As input</translation>
    </message>
    <message>
        <source>自动去黑边</source>
        <translation>Remove black bars</translation>
    </message>
    <message>
        <source>第 1 条字幕</source>
        <translation>Subtitle 1</translation>
    </message>
    <message>
        <source>第 2 条字幕</source>
        <translation>Subtitle 2</translation>
    </message>
    <message>
        <source>第 3 条字幕</source>
        <translation>Subtitle 3</translation>
    </message>
    <message>
        <source>第 4 条字幕</source>
        <translation>Subtitle 4</translation>
    </message>
    <message>
        <source>按语言: chi（中文）</source>
        <translation>By language: chi (Chinese)</translation>
    </message>
    <message>
        <source>按语言: eng（英语）</source>
        <translation>By language: eng (English)</translation>
    </message>
    <message>
        <source>按语言: jpn（日语）</source>
        <translation>By language: jpn (Japanese)</translation>
    </message>
    <message>
        <source>按语言: kor（韩语）</source>
        <translation>By language: kor (Korean)</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>（GIF 的宽度用 --gif-width）</source>
        <translation> (use --gif-width for a GIF&apos;s width)</translation>
    </message>
    <message>
        <source>选项 --%1 不用于 %2 输出，已忽略</source>
        <translation>Option --%1 does not apply to %2 output and is ignored</translation>
    </message>
    <message>
        <source>0（原宽度）或 16 到 7680 的整数</source>
        <translation>0 (the original width) or a whole number from 16 to 7680</translation>
    </message>
    <message>
        <source>GIF 的最大宽度，16 到 7680 像素，高度按比例，不放大；0 保持原宽度（默认: 480）</source>
        <translation>The GIF&apos;s width at most, 16 to 7680 pixels, the height following, never enlarged; 0 keeps the input&apos;s width (default: 480)</translation>
    </message>
    <message>
        <source>选项 --%1 的值无效: &quot;%2&quot;（可用: %3）</source>
        <translation>Invalid value for option --%1: &quot;%2&quot; (allowed: %3)</translation>
    </message>
    <message>
        <source>
运行 marlinto-cli --help 查看用法。</source>
        <translation>
Run marlinto-cli --help for usage.</translation>
    </message>
    <message>
        <source>Marlinto 命令行版：用与窗口相同的引擎和设置批量转换视频、音频和 GIF。
结果写在输入文件旁边（或 --output-dir 指定的目录），名为 &lt;名称&gt;_converted.&lt;格式&gt;，从不覆盖已有文件。
退出码: 0 全部成功, 1 有文件失败, 2 用法错误, 130 被中断。</source>
        <translation>Marlinto on the command line: converts videos, audio and GIFs in batches with the same engine and settings as the window.
Results are written beside the inputs (or into the folder given by --output-dir) as &lt;name&gt;_converted.&lt;format&gt;, never over an existing file.
Exit status: 0 all succeeded, 1 a file failed, 2 usage error, 130 interrupted.</translation>
    </message>
    <message>
        <source>显示本帮助并退出。</source>
        <translation>Show this help and exit.</translation>
    </message>
    <message>
        <source>显示版本并退出。</source>
        <translation>Show the version and exit.</translation>
    </message>
    <message>
        <source>（默认: %1）</source>
        <translation> (default: %1)</translation>
    </message>
    <message>
        <source>输出格式: </source>
        <translation>Output format: </translation>
    </message>
    <message>
        <source>格式</source>
        <translation>format</translation>
    </message>
    <message>
        <source>输出目录（默认: 输入文件所在目录）</source>
        <translation>Output folder (default: the folder of each input)</translation>
    </message>
    <message>
        <source>目录</source>
        <translation>folder</translation>
    </message>
    <message>
        <source>视频编码: </source>
        <translation>Video codec: </translation>
    </message>
    <message>
        <source>编码</source>
        <translation>codec</translation>
    </message>
    <message>
        <source>帧率: </source>
        <translation>Frame rate: </translation>
    </message>
    <message>
        <source>帧率</source>
        <translation>fps</translation>
    </message>
    <message>
        <source>质量: </source>
        <translation>Quality: </translation>
    </message>
    <message>
        <source>质量</source>
        <translation>quality</translation>
    </message>
    <message>
        <source>分辨率: </source>
        <translation>Resolution: </translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>resolution</translation>
    </message>
    <message>
        <source>自定义宽度，16 到 7680 像素（隐含 --resolution custom；默认: 1280）</source>
        <translation>Custom width, 16 to 7680 pixels (implies --resolution custom; default: 1280)</translation>
    </message>
    <message>
        <source>像素</source>
        <translation>pixels</translation>
    </message>
    <message>
        <source>速度: 0.5x, 0.75x, 1.0x, 1.25x, 1.5x, 2x 或其他倍数如 3x（默认: 1.0x）</source>
        <translation>Speed: 0.5x, 0.75x, 1.0x, 1.25x, 1.5x, 2x or another factor such as 3x (default: 1.0x)</translation>
    </message>
    <message>
        <source>倍数</source>
        <translation>factor</translation>
    </message>
    <message>
        <source>音频编码: </source>
        <translation>Audio codec: </translation>
    </message>
    <message>
        <source>声道: </source>
        <translation>Channels: </translation>
    </message>
    <message>
        <source>声道</source>
        <translation>channels</translation>
    </message>
    <message>
        <source>采样率: </source>
        <translation>Sample rate: </translation>
    </message>
    <message>
        <source>赫兹</source>
        <translation>hertz</translation>
    </message>
    <message>
        <source>音频比特率: </source>
        <translation>Audio bitrate: </translation>
    </message>
    <message>
        <source>比特率</source>
        <translation>bitrate</translation>
    </message>
    <message>
        <source>音量百分比，0 到 200（默认: 100）</source>
        <translation>Volume in percent, 0 to 200 (default: 100)</translation>
    </message>
    <message>
        <source>百分比</source>
        <translation>percent</translation>
    </message>
    <message>
        <source>GIF 帧率: </source>
        <translation>GIF frame rate: </translation>
    </message>
    <message>
        <source>GIF 循环次数: 0 无限循环，-1 不循环，N 重复 N 次（默认: 0）</source>
        <translation>GIF loops: 0 forever, -1 play once, N repeat N times (default: 0)</translation>
    </message>
    <message>
        <source>次数</source>
        <translation>count</translation>
    </message>
    <message>
        <source>倒放。</source>
        <translation>Reverse.</translation>
    </message>
    <message>
        <source>启用GPU加速（需选择视频编码，仅H.264/H.265有效）。</source>
        <translation>Use GPU acceleration (needs a video codec; H.264/H.265 only).</translation>
    </message>
    <message>
        <source>也转换子文件夹中的文件。</source>
        <translation>Convert the files in subfolders too.</translation>
    </message>
    <message>
        <source>同时转换的文件数，1 到 64（默认: 3）。</source>
        <translation>Files converting at once, 1 to 64 (default: 3).</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>count</translation>
    </message>
    <message>
        <source>只打印每个文件的 ffmpeg 命令，不转换。</source>
        <translation>Only print the ffmpeg command of each file; convert nothing.</translation>
    </message>
    <message>
        <source>只报告失败。</source>
        <translation>Report failures only.</translation>
    </message>
    <message>
        <source>同时输出引擎的诊断信息（ffmpeg 命令、返回码）。</source>
        <translation>Also print the engine&apos;s diagnostic lines (ffmpeg commands, return codes).</translation>
    </message>
    <message>
        <source>在标准输出上每个事件输出一行 JSON。</source>
        <translation>Print one JSON line per event on standard output.</translation>
    </message>
    <message>
        <source>文件或文件夹</source>
        <translation>files or folders</translation>
    </message>
    <message>
        <source>要转换的文件；文件夹中的媒体文件都会加入。</source>
        <translation>Files to convert; the media files in a folder are added.</translation>
    </message>
    <message>
        <source>文件|文件夹...</source>
        <translation>FILE|FOLDER...</translation>
    </message>
    <message>
        <source>未知选项: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>命令行错误: </source>
        <translation>Command line error: </translation>
    </message>
    <message>
        <source>选项 --%1 只能给一次</source>
        <translation>Option --%1 may be given only once</translation>
    </message>
    <message>
        <source>选项 --jobs 只能给一次</source>
        <translation>Option --jobs may be given only once</translation>
    </message>
    <message>
        <source>选项 --output-dir 需要一个目录</source>
        <translation>Option --output-dir needs a folder</translation>
    </message>
    <message>
        <source>16 到 7680 的整数</source>
        <translation>a whole number from 16 to 7680</translation>
    </message>
    <message>
        <source>选项 --width 只用于 --resolution custom，不能与 --resolution %1 一起使用</source>
        <translation>Option --width is only for --resolution custom and cannot be used with --resolution %1</translation>
    </message>
    <message>
        <source>可用: 0.5x, 0.75x, 1.0x, 1.25x, 1.5x, 2x 或其他正的倍数</source>
        <translation>allowed: 0.5x, 0.75x, 1.0x, 1.25x, 1.5x, 2x or another positive factor</translation>
    </message>
    <message>
        <source>选项 --speed 的值无效: &quot;%1&quot;（%2）</source>
        <translation>Invalid value for option --speed: &quot;%1&quot; (%2)</translation>
    </message>
    <message>
        <source>0 到 200 的整数</source>
        <translation>a whole number from 0 to 200</translation>
    </message>
    <message>
        <source>-1 到 65535 的整数</source>
        <translation>a whole number from -1 to 65535</translation>
    </message>
    <message>
        <source>选项 --gpu 需要同时用 --video-codec 选择视频编码（如 h264 或 h265）</source>
        <translation>Option --gpu needs a video codec chosen with --video-codec (such as h264 or h265)</translation>
    </message>
    <message>
        <source>1 到 64 的整数</source>
        <translation>a whole number from 1 to 64</translation>
    </message>
    <message>
        <source>选项 --video-codec: </source>
        <translation>Option --video-codec: </translation>
    </message>
    <message>
        <source>选项 --audio-codec: </source>
        <translation>Option --audio-codec: </translation>
    </message>
    <message>
        <source>没有输入文件：请给出要转换的文件或文件夹</source>
        <translation>No input files: name the files or folders to convert</translation>
    </message>
    <message>
        <source>选项 --output-dir: 不是文件夹: %1</source>
        <translation>Option --output-dir: not a folder: %1</translation>
    </message>
    <message>
        <source>（子文件夹要加 -r）</source>
        <translation> (add -r for subfolders)</translation>
    </message>
    <message>
        <source>未检测到 FFmpeg：请安装 ffmpeg（Debian/Ubuntu: sudo apt-get install ffmpeg），或把 ffmpeg 和 ffprobe 放在 marlinto-cli 旁边的 bin 文件夹中。</source>
        <translation>FFmpeg not found: install ffmpeg (Debian/Ubuntu: sudo apt-get install ffmpeg), or put ffmpeg and ffprobe into a bin folder beside marlinto-cli.</translation>
    </message>
    <message>
        <source>警告: 无法处理 Ctrl+C，中断时可能留下未完成的文件</source>
        <translation>Warning: Ctrl+C cannot be handled; an interruption may leave unfinished files</translation>
    </message>
    <message>
        <source>%1  %2%  剩余 %3</source>
        <translation>%1  %2%  %3 left</translation>
    </message>
    <message>
        <source>%1 完成 -&gt; %2 %3</source>
        <translation>%1 done -&gt; %2 %3</translation>
    </message>
    <message>
        <source>%1 失败: %2 (%3)</source>
        <translation>%1 failed: %2 (%3)</translation>
    </message>
    <message>
        <source>成功 %1，失败 %2%3</source>
        <translation>%1 succeeded, %2 failed%3</translation>
    </message>
    <message>
        <source>（已中断）</source>
        <translation> (interrupted)</translation>
    </message>
    <message>
        <source>保留所有音轨和字幕（字幕转换为输出格式能容纳的形式）、章节和各轨的语言与标题。</source>
        <translation>Keep every audio track and subtitle (subtitles converted to what the output format holds), the chapters and each track&apos;s language and title.</translation>
    </message>
    <message>
        <source>保留元数据和文件日期：元数据、创建时间，输出文件的修改时间与输入相同。</source>
        <translation>Keep metadata and file dates: the metadata and creation time, and the output file&apos;s modification time set to the input&apos;s.</translation>
    </message>
    <message>
        <source>剪辑的开始时间: 秒数（12.5）或 [时:]分:秒[.毫秒]（01:02.5）（默认: 文件开头）</source>
        <translation>Start of the part to convert: seconds (12.5) or [HH:]MM:SS[.mmm] (01:02.5) (default: the beginning)</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>time</translation>
    </message>
    <message>
        <source>剪辑的结束时间，格式同 --start（默认: 文件结尾）</source>
        <translation>End of the part to convert, written as for --start (default: the end)</translation>
    </message>
    <message>
        <source>选项 --start: </source>
        <translation>Option --start: </translation>
    </message>
    <message>
        <source>选项 --end: </source>
        <translation>Option --end: </translation>
    </message>
    <message>
        <source>%1 剪辑范围: %2</source>
        <translation>%1 range: %2</translation>
    </message>
    <message>
        <source>编码速度（H.264/H.265/VP9/AV1）: </source>
        <translation>Encoding effort (H.264/H.265/VP9/AV1): </translation>
    </message>
    <message>
        <source>速度</source>
        <translation>effort</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>size</translation>
    </message>
    <message>
        <source>音量标准化到 EBU R128: -16（网络）、-23（广播）或 off（默认: off）</source>
        <translation>Loudness normalisation to EBU R128: -16 (web), -23 (broadcast) or off (default: off)</translation>
    </message>
    <message>
        <source>LUFS</source>
        <translation>LUFS</translation>
    </message>
    <message>
        <source>正的大小，如 25M、700K、1.5G</source>
        <translation>a positive size such as 25M, 700K, 1.5G</translation>
    </message>
    <message>
        <source>先套用这个预设（内置的或窗口里保存的，见 --list-presets），再套用其他选项</source>
        <translation>Apply this preset first (a built-in one or one saved in the window; see --list-presets), then the other options</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>name</translation>
    </message>
    <message>
        <source>列出可用的预设并退出：每行一个，名称、转换模式和输出格式以制表符分隔。</source>
        <translation>List the available presets and exit: one per line, name, conversion mode and output format separated by tabs.</translation>
    </message>
    <message>
        <source>选项 --preset: 找不到预设“%1”（运行 marlinto-cli --list-presets 查看可用的预设）</source>
        <translation>Option --preset: no preset &quot;%1&quot; (run marlinto-cli --list-presets to see the available presets)</translation>
    </message>
    <message>
        <source>方式</source>
        <translation>mode</translation>
    </message>
    <message>
        <source>HDR 画面（PQ/HLG 输入）: </source>
        <translation>HDR picture (PQ/HLG input): </translation>
    </message>
    <message>
        <source>目标大小（上限），如 25M：按所选质量的结果更大时，两遍编码使输出接近这个大小（H.264/H.265/VP9/AV1）</source>
        <translation>Target size (a ceiling), e.g. 25M: when the result at the chosen quality is larger, two-pass encoding brings the output close to this size (H.264/H.265/VP9/AV1)</translation>
    </message>
    <message>
        <source>按批处理文件转换：一个 JSON 列表，每项一个输入文件及其预设和设置（格式见 docs/reference.md）；每项从其他选项的设置开始。运行前检查每一项，有错时不转换任何文件</source>
        <translation>Convert as a batch file says: a JSON list, each entry an input file with its preset and settings (format in docs/reference.md); each entry starts from the other options&apos; settings. Every entry is checked first; with any fault no file is converted</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>file</translation>
    </message>
    <message>
        <source>使用 --batch 时文件由批处理文件给出，不能再在命令行上给出文件</source>
        <translation>With --batch the files come from the batch file: give none on the command line</translation>
    </message>
    <message>
        <source>选项 -r 不能与 --batch 一起使用：批处理文件列出的是文件</source>
        <translation>Option -r cannot go with --batch: a batch file lists files</translation>
    </message>
    <message>
        <source>选项 --batch: %1</source>
        <translation>Option --batch: %1</translation>
    </message>
    <message>
        <source>全部文件处理完后（未被中断时）倒数 60 秒，再通过系统的登录管理服务（logind）休眠或关机；倒数时按 Ctrl+C 取消: suspend/休眠, poweroff/关机</source>
        <translation>Once every file is done (unless interrupted), count down 60 s, then suspend or power off through the system&apos;s login manager (logind); Ctrl+C during the countdown cancels: suspend/休眠, poweroff/关机</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>action</translation>
    </message>
    <message>
        <source>选项 --when-done: %1</source>
        <translation>Option --when-done: %1</translation>
    </message>
    <message>
        <source>选项 --when-done: 此版本不支持休眠和关机（编译时没有 Qt D-Bus）</source>
        <translation>Option --when-done: this build cannot suspend or power off (built without Qt D-Bus)</translation>
    </message>
    <message>
        <source>休眠</source>
        <translation>Suspend</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Power off</translation>
    </message>
    <message>
        <source>全部文件已处理，%1 秒后%2（按 Ctrl+C 取消）</source>
        <translation>Every file is done. %2 in %1 s (Ctrl+C cancels)</translation>
    </message>
    <message>
        <source>已取消%1</source>
        <translation>%1 cancelled</translation>
    </message>
    <message>
        <source>角度</source>
        <translation>degrees</translation>
    </message>
    <message>
        <source>顺时针旋转画面（度）: </source>
        <translation>Turn the picture clockwise (degrees): </translation>
    </message>
    <message>
        <source>方向</source>
        <translation>direction</translation>
    </message>
    <message>
        <source>旋转之后翻转画面（h 水平，v 垂直）: </source>
        <translation>Mirror the picture after the turn (h horizontally, v vertically): </translation>
    </message>
    <message>
        <source>去隔行（auto 只处理隔行的输入）: </source>
        <translation>Deinterlace (auto: interlaced inputs only): </translation>
    </message>
    <message>
        <source>强度</source>
        <translation>strength</translation>
    </message>
    <message>
        <source>降噪: </source>
        <translation>Denoise: </translation>
    </message>
    <message>
        <source>位数</source>
        <translation>bits</translation>
    </message>
    <message>
        <source>色深（H.265/AV1/VP9）: </source>
        <translation>Bit depth (H.265/AV1/VP9): </translation>
    </message>
    <message>
        <source>裁剪: off、auto（自动去黑边）或 宽:高:X:Y（默认: off）</source>
        <translation>Crop: off, auto (remove black bars) or W:H:X:Y (default: off)</translation>
    </message>
    <message>
        <source>选项 --crop: </source>
        <translation>Option --crop: </translation>
    </message>
    <message>
        <source>字幕</source>
        <translation>subtitle</translation>
    </message>
    <message>
        <source>把字幕画进画面: auto（旁边同名的 .srt/.ass，否则输入中的字幕）、off、字幕序号（从 1 起）、三个字母的语言代码（如 chi、eng）或字幕文件路径（默认: 关闭）</source>
        <translation>Burns a subtitle into the picture: auto (a same-named .srt/.ass beside the input, else a subtitle of the input), off, a subtitle number (from 1), a three-letter language code (such as chi, eng) or a subtitle file path (default: off)</translation>
    </message>
    <message>
        <source>auto、off、字幕序号、三个字母的语言代码或字幕文件路径</source>
        <translation>auto, off, a subtitle number, a three-letter language code or a subtitle file path</translation>
    </message>
</context>
<context>
    <name>CommandCopy</name>
    <message>
        <source>已复制 FFmpeg 命令</source>
        <translation>FFmpeg command copied</translation>
    </message>
    <message>
        <source>正在读取 %1，读取完成后复制 FFmpeg 命令…</source>
        <translation>Reading %1; the FFmpeg command is copied once it has been read…</translation>
    </message>
</context>
<context>
    <name>Conversion</name>
    <message>
        <source>输入文件在转换期间被改动（大小或修改时间变了），结果不完整，已删除。请等文件写完、不再变化后重新转换。</source>
        <translation>The input file changed during the conversion (its size or modification time), so the result was incomplete and has been deleted. Wait until the file is fully written and no longer changes, then convert it again.</translation>
    </message>
    <message>
        <source>无法创建输出目录: </source>
        <translation>Cannot create the output folder: </translation>
    </message>
    <message>
        <source>无法在输出目录中创建文件: %1 (%2)</source>
        <translation>Cannot create a file in the output folder: %1 (%2)</translation>
    </message>
    <message>
        <source>准备转换...</source>
        <translation>Preparing...</translation>
    </message>
    <message>
        <source>未生成输出文件</source>
        <translation>No output file was made</translation>
    </message>
    <message>
        <source>转换成功</source>
        <translation>Converted</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>转换成功 (%1)</source>
        <translation>Converted (%1)</translation>
    </message>
    <message>
        <source>无法创建倒放所需的临时文件夹，请检查输出目录是否可写: %1</source>
        <translation>Cannot create the temporary folder reversing needs; check that the output folder is writable: %1</translation>
    </message>
    <message>
        <source>转换中... %1%</source>
        <translation>Converting... %1%</translation>
    </message>
    <message>
        <source>无法写入倒放所需的临时文件，请检查磁盘空间: %1</source>
        <translation>Cannot write the temporary file reversing needs; check the free disk space: %1</translation>
    </message>
    <message>
        <source>输入文件不存在</source>
        <translation>The input file does not exist</translation>
    </message>
    <message>
        <source>无法创建两遍编码所需的临时文件夹，请检查输出目录是否可写: %1</source>
        <translation>Cannot create the temporary folder two-pass encoding needs; check that the output folder is writable: %1</translation>
    </message>
    <message>
        <source>峰值已接近上限，音量只提高了 %1 dB（目标需要 %2 dB）</source>
        <translation>The peak is near the ceiling: the volume was raised by only %1 dB (the target needs %2 dB)</translation>
    </message>
    <message>
        <source>结果里没有内容，已删除：剪辑的开始时间 %1 可能在文件结尾之后（这个文件的长度无法事先读出）。请把开始时间改早后重试。</source>
        <translation>The result held nothing and was deleted: the range start %1 is probably past the end of the file (its length could not be read beforehand). Choose an earlier start, then try again.</translation>
    </message>
    <message>
        <source>%1；%2</source>
        <translation>%1; %2</translation>
    </message>
    <message>
        <source>峰值已到上限，音量没有提高（目标需要提高 %1 dB），保持原来的响度</source>
        <translation>The peak is already at the ceiling, so the volume was not raised (the target needed %1 dB more); the loudness stays as it was</translation>
    </message>
    <message>
        <source>两遍编码的第一遍没有写出记录文件，无法进行第二遍。请检查这个文件夹所在的磁盘是否已满、能否写入后重试: %1</source>
        <translation>The first pass of the two-pass encode wrote no log, so the second pass cannot run. Check that the disk of this folder is not full and can be written to, then try again: %1</translation>
    </message>
    <message>
        <source>按所选质量编码，小于目标大小 %1 MB</source>
        <translation>encoded at the chosen quality, under the target size of %1 MB</translation>
    </message>
    <message>
        <source>按所选质量编码的结果（%1）已小于目标大小 %2 MB，不再按目标大小编码</source>
        <translation>The result at the chosen quality (%1) is already under the target size of %2 MB; it is kept without encoding to the target</translation>
    </message>
    <message>
        <source>按所选质量编码的结果（%1）大于目标大小 %2 MB，改为两遍编码到目标大小</source>
        <translation>The result at the chosen quality (%1) is over the target size of %2 MB; encoding to the target in two passes instead</translation>
    </message>
    <message>
        <source>结果（%1）偏离目标大小 %2 MB 的 %3%，按偏差校正码率后再编码一次</source>
        <translation>The result (%1) is %3% off the target size of %2 MB; encoding once more at a bit rate corrected by that miss</translation>
    </message>
    <message>
        <source>转换成功 (%1，%2)</source>
        <translation>Converted (%1, %2)</translation>
    </message>
    <message>
        <source>比目标大小 %1 MB 大 %2%：画面太复杂，编码器压不到这个大小，请调大目标大小或降低分辨率</source>
        <translation>%2% over the target size of %1 MB: the picture is too complex for the encoder to fit; set a larger target size or a lower resolution</translation>
    </message>
    <message>
        <source>无法写回按目标大小编码的结果，请检查磁盘空间后重试: %1</source>
        <translation>The result encoded to the target size cannot be written back; check the free disk space and try again: %1</translation>
    </message>
    <message>
        <source>结果（%1）比目标大小 %2 MB 小 %3%：编码器在这段视频上达不到目标码率</source>
        <translation>The result (%1) is %3% under the target size of %2 MB: the encoder cannot reach the target bit rate on this video</translation>
    </message>
    <message>
        <source>按所选质量编码的结果还没编码完就已大于目标大小 %1 MB，改为两遍编码到目标大小</source>
        <translation>The encoding at the chosen quality is over the target size of %1 MB before it is done; encoding to the target in two passes instead</translation>
    </message>
    <message>
        <source>较长的视频倒放时分段处理，不能同时烧录字幕：请关闭“烧录字幕”，或先烧录字幕转换一次，再倒放结果</source>
        <translation>A long video is reversed in stretches, so subtitles cannot be burned at the same time: turn off &quot;Burn in&quot; (Subtitles), or convert once with the subtitles burned, then reverse the result</translation>
    </message>
</context>
<context>
    <name>EncoderRun</name>
    <message>
        <source>编码器异常终止。请重试；如仍失败，请更换编码或更新 FFmpeg。</source>
        <translation>The encoder ended abnormally. Try again; if it fails again, choose another codec or update FFmpeg.</translation>
    </message>
    <message>
        <source>编码器被系统终止（信号 %1），可能是内存不足。请关闭其他程序或减少同时转换的文件后重试。</source>
        <translation>The system ended the encoder (signal %1), possibly for lack of memory. Close other programs or convert fewer files at once, then try again.</translation>
    </message>
    <message>
        <source>编码器被系统终止（信号 %1）：输出文件超过了系统允许的大小。请解除文件大小限制或换用其他输出位置后重试。</source>
        <translation>The system ended the encoder (signal %1): the output file exceeded the size the system allows. Lift the file size limit or choose another output location, then try again.</translation>
    </message>
    <message>
        <source>编码器异常终止（信号 %1）。请重试；如仍失败，请更换编码或更新 FFmpeg。</source>
        <translation>The encoder ended abnormally (signal %1). Try again; if it fails again, choose another codec or update FFmpeg.</translation>
    </message>
    <message>
        <source>输出文件没有写完。请检查输出位置能否写入足够大的文件后重试。
</source>
        <translation>The output file was not written completely. Check that the output location can hold a file this large, then try again.
</translation>
    </message>
    <message>
        <source>开始转换...</source>
        <translation>Starting...</translation>
    </message>
    <message>
        <source>转换中... %1%</source>
        <translation>Converting... %1%</translation>
    </message>
    <message>
        <source>转换完成</source>
        <translation>Conversion finished</translation>
    </message>
    <message>
        <source>未生成输出文件</source>
        <translation>No output file was made</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>找不到 FFmpeg 程序（%1）。请安装 FFmpeg，或把 ffmpeg 放到本程序所在的文件夹后重试。</source>
        <translation>The FFmpeg program (%1) was not found. Install FFmpeg, or put ffmpeg in the folder of this program, then try again.</translation>
    </message>
    <message>
        <source>FFmpeg 程序（%1）不是可以运行的文件（没有执行权限，或是一个文件夹）。请给它加上执行权限，或重新安装 FFmpeg 后重试。</source>
        <translation>The FFmpeg program (%1) is not a file that can run (it lacks execute permission, or it is a folder). Give it execute permission, or reinstall FFmpeg, then try again.</translation>
    </message>
    <message>
        <source>FFmpeg 程序（%1）无法启动，它可能已损坏或不适用于这台电脑。请重新安装 FFmpeg 后重试。</source>
        <translation>The FFmpeg program (%1) could not start; it may be damaged or not made for this computer. Reinstall FFmpeg, then try again.</translation>
    </message>
</context>
<context>
    <name>FailureText</name>
    <message>
        <source>显卡编码器不可用（没有支持的 NVIDIA 显卡或驱动），请取消“启用GPU加速”后重试。</source>
        <translation>The GPU encoder is not available (no supported NVIDIA card or driver); untick “Use GPU acceleration” and try again.</translation>
    </message>
    <message>
        <source>转换已取消</source>
        <translation>Conversion cancelled</translation>
    </message>
    <message>
        <source>找不到输入文件，它可能已被移动或删除，请确认文件还在原处后重新添加。</source>
        <translation>The input file cannot be found; it may have been moved or deleted. Check that it is still in place and add it again.</translation>
    </message>
    <message>
        <source>输入文件已损坏或不是可识别的音视频文件，请换一个能正常播放的文件再试。</source>
        <translation>The input file is damaged or not a recognised audio or video file; try a file that plays normally.</translation>
    </message>
    <message>
        <source>无法写入输出文件夹（没有写入权限或为只读），请选择一个可写的输出目录。</source>
        <translation>Cannot write to the output folder (no write permission, or read-only); choose a writable output folder.</translation>
    </message>
    <message>
        <source>磁盘空间不足，请清理磁盘或选择空间充足的输出目录后重试。</source>
        <translation>Not enough disk space; free some space or choose an output folder with enough room, then try again.</translation>
    </message>
    <message>
        <source>当前的 FFmpeg 不含所需的编码器，请换一种编码格式，或安装完整版 FFmpeg。</source>
        <translation>This FFmpeg lacks the encoder needed; choose another codec, or install a complete FFmpeg.</translation>
    </message>
    <message>
        <source>输入文件中没有可转换的内容（缺少所需的视频或音频流），请换一个文件或换一种转换模式。</source>
        <translation>The input file holds nothing to convert (the video or audio stream needed is missing); choose another file or another mode.</translation>
    </message>
    <message>
        <source>输出目录已不存在（%1），请重新选择输出目录后重试。</source>
        <translation>The output folder no longer exists (%1); choose the output folder again and retry.</translation>
    </message>
    <message>
        <source>无法写入输出目录（%1），请检查该目录的写入权限或换用其他目录后重试。</source>
        <translation>Cannot write to the output folder (%1); check its write permission or choose another folder, then try again.</translation>
    </message>
    <message>
        <source>没有读取输入文件的权限，请修改该文件的权限（或复制一份可读的副本）后重试。</source>
        <translation>You have no permission to read the input file. Change its permissions (or make a readable copy) and try again.</translation>
    </message>
    <message>
        <source>输入文件不完整（可能没有下载或复制完），读不到可转换的画面或声音，请换用完整的文件再试。</source>
        <translation>The input file is incomplete (perhaps not fully downloaded or copied); no picture or sound can be read from it. Try again with the complete file.</translation>
    </message>
    <message>
        <source>当前的 FFmpeg 无法解码输入文件的编码格式，请先用其他软件把它转成常见格式，或安装更新的 FFmpeg 后重试。</source>
        <translation>This FFmpeg cannot decode the input file&apos;s format. Convert it to a common format with other software first, or install a newer FFmpeg and try again.</translation>
    </message>
    <message>
        <source>画面尺寸过大或无效，编码器无法处理，请在“分辨率”中选择较小的尺寸，或换一个正常的输入文件。</source>
        <translation>The picture size is too large or invalid for the encoder. Choose a smaller size under &quot;Resolution&quot;, or use another input file.</translation>
    </message>
    <message>
        <source>编码器不接受当前的设置（如采样率、码率或分辨率），请换一种编码格式或调整这些设置后重试。</source>
        <translation>The encoder does not accept the current settings (such as sample rate, bit rate or resolution). Choose another codec or change these settings and try again.</translation>
    </message>
    <message>
        <source>内存不足，无法完成转换，请关闭其他程序或减少同时转换的文件后重试。</source>
        <translation>Not enough memory to finish the conversion. Close other programs or convert fewer files at once and try again.</translation>
    </message>
    <message>
        <source>文件名太长，超出了文件系统允许的长度，请把输入文件改成短一些的名字后重试。</source>
        <translation>The file name is longer than the file system allows. Give the input file a shorter name and try again.</translation>
    </message>
    <message>
        <source>FFmpeg 没有完成转换，也没有给出原因，请换一种输出格式或编码后重试（详细过程见日志）。</source>
        <translation>FFmpeg did not finish the conversion and gave no reason. Try another output format or codec (see the log for details).</translation>
    </message>
    <message>
        <source>FFmpeg 生成的文件读不出应有的画面或声音（输入可能太短或已损坏），已删除；请换一个更长的输入文件，或换一种输出格式后重试。</source>
        <translation>The file FFmpeg made holds none of the picture or sound it should (the input may be too short or damaged), so it was removed. Try a longer input file or another output format.</translation>
    </message>
    <message>
        <source>编码器无法按目标大小的码率完成两遍编码（目标大小与这段视频实际需要的大小相差太远），请调整目标大小，或清空目标大小改为按质量编码后重试。</source>
        <translation>The encoder cannot reach the target size&apos;s bit rate in two passes (the target is too far from what this video really needs); change the target size, or clear it to encode by quality, and try again.</translation>
    </message>
</context>
<context>
    <name>FileEntry</name>
    <message>
        <source>命名管道</source>
        <translation>named pipe</translation>
    </message>
    <message>
        <source>设备文件</source>
        <translation>device file</translation>
    </message>
    <message>
        <source>套接字</source>
        <translation>socket</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>folder</translation>
    </message>
    <message>
        <source>特殊文件</source>
        <translation>special file</translation>
    </message>
    <message>
        <source>输入不是普通文件（%1），无法转换: %2</source>
        <translation>The input is not a regular file (%1) and cannot be converted: %2</translation>
    </message>
    <message>
        <source>文件名含有无法识别的字符（不是 UTF-8 编码），无法打开: %1。请把文件改成只含正常文字的名字后重试。</source>
        <translation>The file name contains characters that cannot be read (not UTF-8), so it cannot be opened: %1. Rename the file with plain characters and try again.</translation>
    </message>
    <message>
        <source>没有读取输入文件的权限，无法转换: %1。请修改该文件的权限（或复制一份可读的副本）后重试。</source>
        <translation>No permission to read the input file, so it cannot be converted: %1. Change its permissions (or make a readable copy) and try again.</translation>
    </message>
</context>
<context>
    <name>FileListModel</name>
    <message>
        <source>待转换</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>不适用</source>
        <translation>Not for this mode</translation>
    </message>
    <message>
        <source>输出: </source>
        <translation>Output: </translation>
    </message>
    <message>
        <source>失败原因: </source>
        <translation>Reason: </translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>输出</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>准备中…</source>
        <translation>Preparing…</translation>
    </message>
    <message>
        <source>正在准备：检查文件、读取媒体信息、启动编码器</source>
        <translation>Preparing: checking the file, reading its media information, starting the encoder</translation>
    </message>
    <message>
        <source>剪辑范围（只用于此文件）: </source>
        <translation>Range (this file only): </translation>
    </message>
    <message>
        <source>裁剪 %1</source>
        <translation>crop %1</translation>
    </message>
    <message>
        <source>裁剪区域（只用于此文件）: </source>
        <translation>Crop area (this file only): </translation>
    </message>
</context>
<context>
    <name>FileTable</name>
    <message>
        <source>文件列表</source>
        <translation>File list</translation>
    </message>
</context>
<context>
    <name>FinalRename</name>
    <message>
        <source>转换期间有别的文件或链接占用了输出文件名，为免覆盖它，结果未保存: %1</source>
        <translation>Another file or link took the output name during the conversion; to avoid overwriting it, the result was not saved: %1</translation>
    </message>
    <message>
        <source>无法保存输出文件: %1</source>
        <translation>Cannot save the output file: %1</translation>
    </message>
    <message>
        <source>无法让输出文件保留输入文件的修改日期（%1），它的日期是转换完成的时间: %2</source>
        <translation>The output file could not keep the input file&apos;s modification date (%1); it is dated when the conversion finished: %2</translation>
    </message>
    <message>
        <source>文件系统记录不了输入文件的修改日期 %1，输出文件的日期成了 %2: %3</source>
        <translation>The file system cannot hold the input file&apos;s modification date %1; the output file is dated %2: %3</translation>
    </message>
</context>
<context>
    <name>FolderScan</name>
    <message>
        <source>已跳过 %1 个不是普通文件的条目（命名管道、设备或套接字），无法转换</source>
        <translation>Skipped %1 entries that are not regular files (named pipes, devices or sockets) and cannot be converted</translation>
    </message>
    <message>
        <source>没有找到可转换的文件: %1（查找的是%2: %3）</source>
        <translation>No files to convert found: %1 (looked for %2: %3)</translation>
    </message>
    <message>
        <source>视频和音频文件</source>
        <translation>video and audio files</translation>
    </message>
    <message>
        <source>视频和GIF文件</source>
        <translation>video and GIF files</translation>
    </message>
</context>
<context>
    <name>LogPane</name>
    <message>
        <source>只看选中文件</source>
        <translation>Selected file only</translation>
    </message>
    <message>
        <source>只显示表格中选中文件的日志</source>
        <translation>Show only the log lines of the file selected in the table</translation>
    </message>
    <message>
        <source>先在表格中选中一个文件</source>
        <translation>Select a file in the table first</translation>
    </message>
    <message>
        <source>日志</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>显示或隐藏日志</source>
        <translation>Show or hide the log</translation>
    </message>
    <message>
        <source>只看 %1</source>
        <translation>Only %1</translation>
    </message>
</context>
<context>
    <name>Logind</name>
    <message>
        <source>休眠</source>
        <translation>suspend</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>power off</translation>
    </message>
    <message>
        <source>无法%1: 系统的登录管理服务（logind）没有接受请求（%2）</source>
        <translation>Cannot %1: the system&apos;s login manager (logind) did not accept the request (%2)</translation>
    </message>
    <message>
        <source>无法%1: 这台机器不支持（logind 回答 na）</source>
        <translation>Cannot %1: this machine does not support it (logind answered na)</translation>
    </message>
    <message>
        <source>无法%1: 系统不允许当前用户这样做（logind 回答 %2）</source>
        <translation>Cannot %1: the system does not allow this user to (logind answered %2)</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>正在读取文件长度，读取完成后打开剪辑范围…</source>
        <translation>Reading the file&apos;s length; the range opens once it has been read…</translation>
    </message>
    <message>
        <source>选择视频文件</source>
        <translation>Choose video files</translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>已添加 %1 个文件</source>
        <translation>Added %1 file(s)</translation>
    </message>
    <message>
        <source>无法读取文件大小，已跳过: %1</source>
        <translation>Cannot read the file size, skipped: %1</translation>
    </message>
    <message>
        <source>列表已清空</source>
        <translation>List cleared</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>添加文件</source>
        <translation>Add files</translation>
    </message>
    <message>
        <source>添加文件夹</source>
        <translation>Add folder</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Remove selected</translation>
    </message>
    <message>
        <source>清空列表</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>待转换: 0</source>
        <translation>Waiting: 0</translation>
    </message>
    <message>
        <source>总计: %1 | 待转换: %2 | 转换中: %3 | 成功: %4 | 失败: %5</source>
        <translation>Total: %1 | Waiting: %2 | Converting: %3 | Done: %4 | Failed: %5</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Marlinto&lt;/h2&gt;&lt;p&gt;版本 1.0&lt;/p&gt;&lt;p style=&quot;color: #666;&quot;&gt;Pellwick出品&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Marlinto&lt;/h2&gt;&lt;p&gt;Version 1.0&lt;/p&gt;&lt;p style=&quot;color: #666;&quot;&gt;Made by Pellwick&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;软件介绍&lt;/b&gt;&lt;/p&gt;&lt;p style=&quot;color: #555;&quot;&gt;一款功能强大的视频格式转换软件，支持批量转换、GPU加速、多种参数自定义。&lt;/p&gt;&lt;p style=&quot;color: #555;&quot;&gt;支持视频格式互转、视频转音频、GIF转换等多种功能。&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;About the program&lt;/b&gt;&lt;/p&gt;&lt;p style=&quot;color: #555;&quot;&gt;A capable video converter with batch conversion, GPU acceleration and many adjustable settings.&lt;/p&gt;&lt;p style=&quot;color: #555;&quot;&gt;Converts between video formats, from video to audio, to and from GIF, and more.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>正在转换中，确定要退出吗？</source>
        <translation>A conversion is running. Quit anyway?</translation>
    </message>
    <message>
        <source>选择输出目录</source>
        <translation>Choose the output folder</translation>
    </message>
    <message>
        <source>输出目录已设置为: %1</source>
        <translation>Output folder set to: %1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>没有需要转换的文件</source>
        <translation>There are no files to convert</translation>
    </message>
    <message>
        <source>请先添加要转换的文件</source>
        <translation>Add the files to convert first</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>未检测到 FFmpeg！</source>
        <translation>FFmpeg not found!</translation>
    </message>
    <message>
        <source>%1: 无法打开文件，请确认系统中有能打开此类文件的程序</source>
        <translation>%1: cannot open the file; check that the system has a program for this kind of file</translation>
    </message>
    <message>
        <source>%1: 无法打开文件夹 %2</source>
        <translation>%1: cannot open the folder %2</translation>
    </message>
    <message>
        <source>正在转换中，请稍候...</source>
        <translation>Converting, please wait...</translation>
    </message>
    <message>
        <source>开始转换</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>总进度: %1%</source>
        <translation>Overall: %1%</translation>
    </message>
    <message>
        <source>已恢复 %1 个未完成的文件</source>
        <translation>Restored %1 unfinished file(s)</translation>
    </message>
    <message>
        <source>（%1 个已不存在，已跳过）</source>
        <translation> (%1 no longer exist, skipped)</translation>
    </message>
    <message>
        <source>剩余时间按实测的编码速度估算：每个文件编码满 3 秒且完成 2% 后显示</source>
        <translation>Time left is estimated from the measured encoding speed: shown once a file has encoded for 3 seconds and is 2% done</translation>
    </message>
    <message>
        <source>打开输出文件夹</source>
        <translation>Open output folder</translation>
    </message>
    <message>
        <source>转换完成后，打开输出文件所在的文件夹</source>
        <translation>Open the folder holding the converted files</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>无法打开文件夹 %1</source>
        <translation>Cannot open folder %1</translation>
    </message>
    <message>
        <source>输入文件不存在</source>
        <translation>The input file does not exist</translation>
    </message>
    <message>
        <source>（已暂停）</source>
        <translation>(paused)</translation>
    </message>
    <message>
        <source>剪辑范围: %1</source>
        <translation>Range: %1</translation>
    </message>
    <message>
        <source>剪辑范围: 使用设置中的范围</source>
        <translation>Range: the one in the settings</translation>
    </message>
    <message>
        <source>所有支持的文件 (%1)</source>
        <translation>All supported files (%1)</translation>
    </message>
    <message>
        <source>视频文件 (%1)</source>
        <translation>Video files (%1)</translation>
    </message>
    <message>
        <source>GIF文件 (%1)</source>
        <translation>GIF files (%1)</translation>
    </message>
    <message>
        <source>音频文件 (%1)</source>
        <translation>Audio files (%1)</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>选择GIF文件</source>
        <translation>Choose GIF files</translation>
    </message>
    <message>
        <source>选择视频或音频文件</source>
        <translation>Choose video or audio files</translation>
    </message>
    <message>
        <source>选择视频或GIF文件</source>
        <translation>Choose video or GIF files</translation>
    </message>
    <message>
        <source>（%1 个已在列表中）</source>
        <translation> (%1 already in the list)</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;使用说明&lt;/b&gt;&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;%1&quot; style=&quot;color: #1a73e8;&quot;&gt;%2&lt;/a&gt;&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;User guide&lt;/b&gt;&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;%1&quot; style=&quot;color: #1a73e8;&quot;&gt;%2&lt;/a&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>裁剪区域: %1</source>
        <translation>Crop area: %1</translation>
    </message>
    <message>
        <source>裁剪区域: 使用设置中的裁剪</source>
        <translation>Crop area: the settings’ crop</translation>
    </message>
</context>
<context>
    <name>ModeFit</name>
    <message>
        <source>%1只转换GIF文件，开始转换时将跳过</source>
        <translation>%1 converts GIF files only; Start will skip this file</translation>
    </message>
    <message>
        <source>%1不转换%2文件，开始转换时将跳过</source>
        <translation>%1 does not convert %2 files; Start will skip this file</translation>
    </message>
</context>
<context>
    <name>OutputFolder</name>
    <message>
        <source>输出目录“%1”不是完整路径。请点击“选择”选取文件夹，或输入以 / 或 ~ 开头的完整路径；留空则输出到原文件所在目录。</source>
        <translation>The output folder “%1” is not a full path. Click “Browse” to pick a folder, or type a full path starting with / or ~; leave it empty to write beside the original files.</translation>
    </message>
</context>
<context>
    <name>OutputNames</name>
    <message>
        <source>没有可用的输出文件名</source>
        <translation>No free output file name</translation>
    </message>
</context>
<context>
    <name>PassPlan</name>
    <message>
        <source>编码速度仅用于 H.264、H.265、VP9 和 AV1 编码</source>
        <translation>Encoding effort applies to H.264, H.265, VP9 and AV1 only</translation>
    </message>
    <message>
        <source>目标大小仅用于 H.264、H.265、VP9 和 AV1 编码（两遍编码）</source>
        <translation>Target size applies to H.264, H.265, VP9 and AV1 only (two-pass encoding)</translation>
    </message>
    <message>
        <source>GIF 没有声音</source>
        <translation>A GIF has no sound</translation>
    </message>
    <message>
        <source>音频直接复制时不能标准化音量</source>
        <translation>Loudness cannot be normalised while the audio is copied as it is</translation>
    </message>
    <message>
        <source>输入有 %1 条音轨，音量标准化只能用于一条音轨：请取消“保留所有音轨和字幕”，或关闭音量标准化</source>
        <translation>The input has %1 audio tracks and loudness can be normalised on one track only: untick “Keep all tracks and subtitles”, or turn loudness normalisation off</translation>
    </message>
    <message>
        <source>目标大小需要已知码率的音频，请选择 AAC、MP3 或 Opus 音频编码</source>
        <translation>A target size needs audio of a known bit rate; choose AAC, MP3 or Opus audio</translation>
    </message>
</context>
<context>
    <name>PlainFile</name>
    <message>
        <source>不是普通文件（可能是管道、设备、文件夹或链接）</source>
        <translation>not a regular file (a pipe, a device, a folder or a link)</translation>
    </message>
    <message>
        <source>文件太大（超过 %1 KB）</source>
        <translation>the file is too large (over %1 KB)</translation>
    </message>
    <message>
        <source>无法写入 %1: %2</source>
        <translation>Could not write %1: %2</translation>
    </message>
</context>
<context>
    <name>PlannedCommand</name>
    <message>
        <source>以下命令仅在按所选质量编码的结果大于目标大小 %1 MB 时运行</source>
        <translation>The commands below run only when the result at the chosen quality is over the target size of %1 MB</translation>
    </message>
    <message>
        <source>以上命令检测画面是否隔行；检测为隔行时，下面的命令在滤镜开头加入 bwdif 去隔行</source>
        <translation>The command above checks whether the picture is interlaced; when it is, the command below starts its filters with bwdif to deinterlace it</translation>
    </message>
</context>
<context>
    <name>Preset</name>
    <message>
        <source>文字</source>
        <translation>text</translation>
    </message>
    <message>
        <source>true 或 false</source>
        <translation>true or false</translation>
    </message>
    <message>
        <source>数字</source>
        <translation>a number</translation>
    </message>
    <message>
        <source>整数</source>
        <translation>a whole number</translation>
    </message>
    <message>
        <source>设置 %1 的值不可用: &quot;%2&quot;（可用: %3）</source>
        <translation>Setting %1 has a value that is not offered: &quot;%2&quot; (available: %3)</translation>
    </message>
    <message>
        <source>设置 %1: %2</source>
        <translation>Setting %1: %2</translation>
    </message>
    <message>
        <source>不是有效的 JSON 文件（第 %1 个字符处: %2）</source>
        <translation>Not a valid JSON file (at character %1: %2)</translation>
    </message>
    <message>
        <source>不是 Marlinto 预设文件（缺少 &quot;format&quot;: &quot;%1&quot;）</source>
        <translation>Not a Marlinto preset file (&quot;format&quot;: &quot;%1&quot; is missing)</translation>
    </message>
    <message>
        <source>预设文件的版本号（version）无效</source>
        <translation>The preset file&apos;s version number (version) is not valid</translation>
    </message>
    <message>
        <source>预设文件的版本 %1 比本程序能读的版本 %2 新，请更新 Marlinto 后再使用</source>
        <translation>The preset file&apos;s version %1 is newer than version %2, which this program reads; update Marlinto to use it</translation>
    </message>
    <message>
        <source>预设文件缺少名称（name）</source>
        <translation>The preset file has no name (name)</translation>
    </message>
    <message>
        <source>转换模式（mode）无效: &quot;%1&quot;（可用: %2）</source>
        <translation>Conversion mode (mode) not valid: &quot;%1&quot; (available: %2)</translation>
    </message>
    <message>
        <source>预设文件的设置（settings）应为对象</source>
        <translation>The preset file&apos;s settings (settings) must be an object</translation>
    </message>
    <message>
        <source>设置 %1 的类型错误：应为%2</source>
        <translation>Setting %1 has the wrong type: it must be %2</translation>
    </message>
    <message>
        <source>预设名称不能为空</source>
        <translation>The preset name cannot be empty</translation>
    </message>
    <message>
        <source>预设名称太长（最多 %1 个字符）</source>
        <translation>The preset name is too long (at most %1 characters)</translation>
    </message>
    <message>
        <source>预设名称不能包含换行或控制字符</source>
        <translation>The preset name cannot contain line breaks or control characters</translation>
    </message>
    <message>
        <source>无法识别的速度: %1</source>
        <translation>Speed not recognised: %1</translation>
    </message>
    <message>
        <source>16 到 7680</source>
        <translation>16 to 7680</translation>
    </message>
    <message>
        <source>0（分辨率不是“自定义”时）</source>
        <translation>0 (when the resolution is not &quot;Custom&quot;)</translation>
    </message>
    <message>
        <source>0 到 2</source>
        <translation>0 to 2</translation>
    </message>
    <message>
        <source>-1 到 65535</source>
        <translation>-1 to 65535</translation>
    </message>
    <message>
        <source>0（不限）到 100000</source>
        <translation>0 (none) to 100000</translation>
    </message>
    <message>
        <source>输出音频时编码由输出格式决定，请用“保持原编码”或“直接复制（不重新编码）”</source>
        <translation>For audio output the format decides the codec; use &quot;Original codec&quot; or &quot;Copy (no re-encoding)&quot;</translation>
    </message>
    <message>
        <source>GPU加速需要 H.264 或 H.265 视频编码</source>
        <translation>GPU acceleration needs the H.264 or H.265 video codec</translation>
    </message>
    <message>
        <source>预设名称含有无效的字符</source>
        <translation>The preset name holds an invalid character</translation>
    </message>
    <message>
        <source>文档结束后还有多余内容</source>
        <translation>there is more after the end of the document</translation>
    </message>
    <message>
        <source>内容不完整</source>
        <translation>the content is cut off</translation>
    </message>
    <message>
        <source>含有无效的 UTF-8 文字</source>
        <translation>it holds text that is not valid UTF-8</translation>
    </message>
    <message>
        <source>嵌套层数太多</source>
        <translation>it is nested too deeply</translation>
    </message>
    <message>
        <source>文件太大</source>
        <translation>the file is too large</translation>
    </message>
    <message>
        <source>格式错误</source>
        <translation>the format is wrong</translation>
    </message>
    <message>
        <source>0（原宽度）或 16 到 7680</source>
        <translation>0 (the original width) or 16 to 7680</translation>
    </message>
    <message>
        <source>没有名为 %1 的设置（可用的设置见 docs/presets.md）</source>
        <translation>no setting is named %1 (docs/presets.md lists the settings)</translation>
    </message>
    <message>
        <source>&quot;&quot;（裁剪不是“自定义”时）</source>
        <translation>&quot;&quot; (when crop is not “自定义”)</translation>
    </message>
    <message>
        <source>预设不能指定字幕文件的路径，请用“自动”或“按语言”使用输入文件旁的字幕文件</source>
        <translation>A preset cannot name a subtitle file path: use &quot;Auto&quot; or &quot;By language&quot; to take the subtitle file beside the input</translation>
    </message>
</context>
<context>
    <name>PresetBar</name>
    <message>
        <source>Marlinto 预设 (*.json)</source>
        <translation>Marlinto presets (*.json)</translation>
    </message>
    <message>
        <source>预设:</source>
        <translation>Preset:</translation>
    </message>
    <message>
        <source>预设</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>选择预设会设置转换模式和全部设置；之后更改设置时预设标为“已修改”</source>
        <translation>Choosing a preset sets the conversion mode and every setting; when a setting changes afterwards the preset is marked &quot;modified&quot;</translation>
    </message>
    <message>
        <source>管理</source>
        <translation>Manage</translation>
    </message>
    <message>
        <source>管理预设</source>
        <translation>Manage presets</translation>
    </message>
    <message>
        <source>保存为预设…</source>
        <translation>Save as preset…</translation>
    </message>
    <message>
        <source>重命名…</source>
        <translation>Rename…</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>导入…</source>
        <translation>Import…</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>（已修改）</source>
        <translation> (modified)</translation>
    </message>
    <message>
        <source>（无预设）</source>
        <translation>(No preset)</translation>
    </message>
    <message>
        <source>已套用预设: %1</source>
        <translation>Preset applied: %1</translation>
    </message>
    <message>
        <source>请先选择一个自己保存的预设</source>
        <translation>Choose one of your own presets first</translation>
    </message>
    <message>
        <source>内置预设不能重命名或删除；可以“保存为预设…”另存一份</source>
        <translation>Built-in presets cannot be renamed or deleted; &quot;Save as preset…&quot; keeps a copy of your own</translation>
    </message>
    <message>
        <source>请先选择一个预设</source>
        <translation>Choose a preset first</translation>
    </message>
    <message>
        <source>预设名称:</source>
        <translation>Preset name:</translation>
    </message>
    <message>
        <source>。请换一个名称再试。</source>
        <translation>. Choose another name and try again.</translation>
    </message>
    <message>
        <source>保存为预设</source>
        <translation>Save as preset</translation>
    </message>
    <message>
        <source>“%1”是内置预设的名称，内置预设不能覆盖。请换一个名称再保存。</source>
        <translation>&quot;%1&quot; is the name of a built-in preset, which cannot be replaced. Choose another name and save again.</translation>
    </message>
    <message>
        <source>已有名为“%1”的预设。要用当前设置替换它吗？</source>
        <translation>A preset named &quot;%1&quot; exists. Replace it with the current settings?</translation>
    </message>
    <message>
        <source>无法保存预设: %1</source>
        <translation>Could not save the preset: %1</translation>
    </message>
    <message>
        <source>已保存预设: %1</source>
        <translation>Preset saved: %1</translation>
    </message>
    <message>
        <source>重命名预设</source>
        <translation>Rename preset</translation>
    </message>
    <message>
        <source>预设已重命名: %1 → %2</source>
        <translation>Preset renamed: %1 → %2</translation>
    </message>
    <message>
        <source>删除预设</source>
        <translation>Delete preset</translation>
    </message>
    <message>
        <source>删除预设“%1”？此操作不能撤销。</source>
        <translation>Delete the preset &quot;%1&quot;? This cannot be undone.</translation>
    </message>
    <message>
        <source>已删除预设: %1</source>
        <translation>Preset deleted: %1</translation>
    </message>
    <message>
        <source>导入预设</source>
        <translation>Import presets</translation>
    </message>
    <message>
        <source>已导入预设: %1（%2）</source>
        <translation>Preset imported: %1 (%2)</translation>
    </message>
    <message>
        <source>导出预设</source>
        <translation>Export preset</translation>
    </message>
    <message>
        <source>无法导出预设: %1
请选择一个可以写入的文件夹再试。</source>
        <translation>Could not export the preset: %1
Choose a folder you can write to and try again.</translation>
    </message>
    <message>
        <source>已导出预设: %1 → %2</source>
        <translation>Preset exported: %1 → %2</translation>
    </message>
    <message>
        <source>

请选择由 Marlinto 导出的预设文件（.json），或按上面所说改正文件后再导入。</source>
        <translation>

Choose a preset file (.json) exported by Marlinto, or correct the file as said above and import it again.</translation>
    </message>
</context>
<context>
    <name>PresetStore</name>
    <message>
        <source>无法读取预设文件 %1: %2</source>
        <translation>Could not read the preset file %1: %2</translation>
    </message>
    <message>
        <source>已有同名预设“%1”</source>
        <translation>A preset named &quot;%1&quot; already exists</translation>
    </message>
    <message>
        <source>没有可保存预设的文件夹</source>
        <translation>There is no folder to save presets in</translation>
    </message>
    <message>
        <source>无法创建预设文件夹 %1</source>
        <translation>Could not create the preset folder %1</translation>
    </message>
    <message>
        <source>“%1”是内置预设的名称，请换一个名称</source>
        <translation>&quot;%1&quot; is the name of a built-in preset; choose another name</translation>
    </message>
    <message>
        <source>内置预设不能重命名</source>
        <translation>Built-in presets cannot be renamed</translation>
    </message>
    <message>
        <source>找不到预设“%1”</source>
        <translation>No preset &quot;%1&quot;</translation>
    </message>
    <message>
        <source>已有名为“%1”的预设，请换一个名称</source>
        <translation>A preset named &quot;%1&quot; exists; choose another name</translation>
    </message>
    <message>
        <source>无法删除旧的预设文件 %1</source>
        <translation>Could not delete the old preset file %1</translation>
    </message>
    <message>
        <source>内置预设不能删除</source>
        <translation>Built-in presets cannot be deleted</translation>
    </message>
    <message>
        <source>无法删除预设文件 %1</source>
        <translation>Could not delete the preset file %1</translation>
    </message>
</context>
<context>
    <name>RowActions</name>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Open containing folder</translation>
    </message>
    <message>
        <source>重新转换</source>
        <translation>Convert again</translation>
    </message>
    <message>
        <source>取消此文件</source>
        <translation>Cancel this file</translation>
    </message>
    <message>
        <source>从列表移除</source>
        <translation>Remove from list</translation>
    </message>
    <message>
        <source>文件操作</source>
        <translation>File actions</translation>
    </message>
    <message>
        <source>复制 FFmpeg 命令</source>
        <translation>Copy FFmpeg command</translation>
    </message>
    <message>
        <source>设置剪辑范围…</source>
        <translation>Set range…</translation>
    </message>
    <message>
        <source>全部重新转换</source>
        <translation>Convert all again</translation>
    </message>
    <message>
        <source>设置裁剪区域…</source>
        <translation>Set crop area…</translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <source>HDR 视频（PQ 或 HLG，HDR 相机和许多手机拍摄）在不做色调映射的播放器上发灰：“转为 SDR”将其映射为 8 位 BT.709 画面；“保持 HDR”保留 10 位画面和 HDR 标记，仅用于 H.265、AV1、VP9 编码输出 MKV、MP4、WebM 或 MOV。SDR 视频不受影响</source>
        <translation>HDR video (PQ or HLG, as recorded by HDR cameras and many phones) looks washed out in players that do not tone-map it: &quot;Convert to SDR&quot; maps it to an 8-bit BT.709 picture; &quot;Keep HDR&quot; keeps the 10-bit picture and its HDR tags, only with H.265, AV1 or VP9 into MKV, MP4, WebM or MOV. SDR video is not affected</translation>
    </message>
    <message>
        <source>使用NVIDIA/AMD显卡加速转换（仅H.264/H.265有效）</source>
        <translation>Use an NVIDIA/AMD graphics card to speed up conversion (H.264/H.265 only)</translation>
    </message>
    <message>
        <source>选择 H.264 或 H.265 编码后可用</source>
        <translation>Available once H.264 or H.265 is chosen</translation>
    </message>
    <message>
        <source>本机的显卡编码器无法用于此编码，将使用CPU转换</source>
        <translation>This machine&apos;s GPU encoder cannot do this codec; the CPU will convert</translation>
    </message>
    <message>
        <source>%1（不可用）</source>
        <translation>%1 (unavailable)</translation>
    </message>
    <message>
        <source>转换模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Output format</translation>
    </message>
    <message>
        <source>输出格式:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>视频编码:</source>
        <translation>Video codec:</translation>
    </message>
    <message>
        <source>帧率:</source>
        <translation>Frame rate:</translation>
    </message>
    <message>
        <source>质量:</source>
        <translation>Quality:</translation>
    </message>
    <message>
        <source>分辨率:</source>
        <translation>Resolution:</translation>
    </message>
    <message>
        <source>宽度:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>启用GPU加速</source>
        <translation>Use GPU acceleration</translation>
    </message>
    <message>
        <source>音频编码:</source>
        <translation>Audio codec:</translation>
    </message>
    <message>
        <source>声道:</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>采样率:</source>
        <translation>Sample rate:</translation>
    </message>
    <message>
        <source>比特率:</source>
        <translation>Bitrate:</translation>
    </message>
    <message>
        <source>音量:</source>
        <translation>Volume:</translation>
    </message>
    <message>
        <source>速度:</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>GIF帧率:</source>
        <translation>GIF fps:</translation>
    </message>
    <message>
        <source>倒放</source>
        <translation>Reverse</translation>
    </message>
    <message>
        <source>输出设置</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>输出目录</source>
        <translation>Output folder</translation>
    </message>
    <message>
        <source>完整路径，可用 ~ 表示主目录；留空则输出到原文件所在目录</source>
        <translation>A full path; ~ stands for your home folder. Leave empty to write beside the original files</translation>
    </message>
    <message>
        <source>输出目录（留空则原目录）</source>
        <translation>Output folder (empty: beside the originals)</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>选择输出目录</source>
        <translation>Choose the output folder</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>把已更改的设置恢复为打开程序时的选择</source>
        <translation>Set the changed settings back to the choices the program opened with</translation>
    </message>
    <message>
        <source>开始转换</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>开始转换 (Ctrl+Enter)</source>
        <translation>Start (Ctrl+Enter)</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>%1，已改用 %2</source>
        <translation>%1; switched to %2</translation>
    </message>
    <message>
        <source>选择“自定义”分辨率后可用</source>
        <translation>Available once the “Custom” resolution is chosen</translation>
    </message>
    <message>
        <source>已更改，恢复默认可还原</source>
        <translation>Changed; Reset sets it back</translation>
    </message>
    <message>
        <source>已恢复默认设置</source>
        <translation>Settings reset to the defaults</translation>
    </message>
    <message>
        <source>画面按自身方向缩放到所选尺寸以内，保持宽高比、边长为偶数（竖屏画面套用竖放的尺寸）；“自定义”只指定宽度</source>
        <translation>The picture is scaled to fit inside the chosen size in its own orientation, keeping its aspect ratio with even sides (portrait pictures use the size turned upright); &quot;Custom&quot; sets the width only</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>暂停或继续转换 (Ctrl+P)</source>
        <translation>Pause or resume the conversion (Ctrl+P)</translation>
    </message>
    <message>
        <source>每条音轨都按音频设置转换（或直接复制）；字幕转为输出格式能容纳的形式（MP4/MOV 为 mov_text，MKV 原样，WebM 为 WebVTT，其他格式略去）；保留章节和各轨的语言、标题</source>
        <translation>Every audio track is converted with the audio settings (or copied); subtitles become what the output format holds (mov_text in MP4/MOV, as they are in MKV, WebVTT in WebM, left out in other formats); chapters and each track&apos;s language and title are kept</translation>
    </message>
    <message>
        <source>保留元数据（标题、创建时间等）和画面旋转，输出文件的修改时间与输入文件相同</source>
        <translation>Keeps the metadata (title, creation time, ...) and the picture&apos;s rotation; the output file&apos;s modification time is the input file&apos;s</translation>
    </message>
    <message>
        <source>保留所有音轨和字幕</source>
        <translation>Keep all tracks and subtitles</translation>
    </message>
    <message>
        <source>保留元数据和文件日期</source>
        <translation>Keep metadata and file dates</translation>
    </message>
    <message>
        <source>开头</source>
        <translation>Beginning</translation>
    </message>
    <message>
        <source>剪辑开始时间</source>
        <translation>Range start</translation>
    </message>
    <message>
        <source>结尾</source>
        <translation>End</translation>
    </message>
    <message>
        <source>剪辑结束时间</source>
        <translation>Range end</translation>
    </message>
    <message>
        <source>剪辑:</source>
        <translation>Range:</translation>
    </message>
    <message>
        <source>只转换这一段：秒数（12.5）或 [时:]分:秒[.毫秒]（01:02.5），留空为开头或结尾；时间按输入文件计算，在变速和倒放之前。右键单个文件可单独设置。直接复制视频时从开始时间处或之前最近的关键帧开始</source>
        <translation>Convert only this part: seconds (12.5) or [HH:]MM:SS[.mmm] (01:02.5); empty means the beginning or the end. Times are of the input, before speed and reverse. Right-click a file to give it its own range. A copied video starts at the keyframe at or before the start</translation>
    </message>
    <message>
        <source>编码器每帧花的时间。H.264、H.265 和 AV1 各档按实测调整了质量数值，使画质（SSIM）与“平衡”相近，越慢文件越小；VP9 各档只改变速度。实测 H.264 质量“中”，3 秒 720p 画面，相对“平衡”：极快 大小 1.9–2.7 倍、CPU 时间 0.35–0.5 倍；快 大小 1.3–2.6 倍、CPU 时间 0.8–0.9 倍；高压缩 大小 0.75–0.8 倍、CPU 时间 2–3.8 倍；轻噪点的 SD 画面上“快”可能比“极快”大</source>
        <translation>The time the encoder spends per frame. For H.264, H.265 and AV1 each level&apos;s quality number is set from measurements so that the picture (SSIM) stays close to Balanced&apos;s: the slower the level, the smaller the file; for VP9 the levels change only the speed. Measured with H.264 at quality Medium on 3 s 720p clips, against Balanced: Fastest 1.9–2.7× the size in 0.35–0.5× the CPU time; Fast 1.3–2.6× the size in 0.8–0.9× the CPU time; Smallest 0.75–0.8× the size in 2–3.8× the CPU time; on a lightly grainy SD clip Fast can be larger than Fastest</translation>
    </message>
    <message>
        <source>按 EBU R128 把响度调到目标值：先测量，再整体调整增益并限制真峰值</source>
        <translation>Brings the loudness to the target by EBU R128: measured first, then one gain for the whole file with a true-peak limit</translation>
    </message>
    <message>
        <source>编码速度:</source>
        <translation>Effort:</translation>
    </message>
    <message>
        <source>不限</source>
        <translation>None</translation>
    </message>
    <message>
        <source>目标大小:</source>
        <translation>Target size:</translation>
    </message>
    <message>
        <source>音量标准化:</source>
        <translation>Loudness:</translation>
    </message>
    <message>
        <source>HDR 画面:</source>
        <translation>HDR picture:</translation>
    </message>
    <message>
        <source>GIF宽度:</source>
        <translation>GIF width:</translation>
    </message>
    <message>
        <source>GIF 的最大宽度（像素），高度按比例；更窄的画面保持原宽度，不会放大。“原宽度”不缩放</source>
        <translation>The GIF&apos;s width at most, in pixels, the height following; a narrower picture keeps its width and is never enlarged. “Original width” does not scale</translation>
    </message>
    <message>
        <source>播放次数:</source>
        <translation>Plays:</translation>
    </message>
    <message>
        <source>GIF 播放几遍后停在最后一帧；“无限循环”一直重复</source>
        <translation>How many times the GIF plays before it stops on its last frame; “Forever” repeats it endlessly</translation>
    </message>
    <message>
        <source>原宽度</source>
        <translation>Original width</translation>
    </message>
    <message>
        <source>无限循环</source>
        <translation>Forever</translation>
    </message>
    <message>
        <source> 次（不循环）</source>
        <translation> time (no loop)</translation>
    </message>
    <message>
        <source> 次</source>
        <translation> times</translation>
    </message>
    <message>
        <source>输出文件大小的上限（MB）：先按所选质量编码，结果更大时再按时长算出平均码率两遍编码；太小而画面无法看清时会拒绝并给出最小可行大小</source>
        <translation>The most the output may weigh (MB): encoded at the chosen quality first and, when that is larger, in two passes at an average bit rate worked out from the length; a size too small for a watchable picture is refused with the smallest size that works</translation>
    </message>
    <message>
        <source>旋转:</source>
        <translation>Rotate:</translation>
    </message>
    <message>
        <source>在输入自身的旋转（手机竖拍的画面先摆正）之后再转动画面；分辨率按转动后的方向套用</source>
        <translation>Turns the picture after the input's own rotation (a phone clip is stood upright first); the resolution applies to the turned picture</translation>
    </message>
    <message>
        <source>翻转:</source>
        <translation>Flip:</translation>
    </message>
    <message>
        <source>旋转之后左右（水平）或上下（垂直）镜像画面</source>
        <translation>Mirrors the picture left to right (horizontally) or top to bottom (vertically) after the turn</translation>
    </message>
    <message>
        <source>去隔行:</source>
        <translation>Deinterlace:</translation>
    </message>
    <message>
        <source>把隔行扫描的画面（电视录像、DV、部分摄像机）变为逐行，消除运动时的梳状条纹，帧率不变。“自动”只处理隔行的输入：文件未标明隔行时，先分析中间一小段（120 帧）再决定；“开启”处理每个输入</source>
        <translation>Turns an interlaced picture (TV recordings, DV, some camcorders) into a progressive one, without the comb lines on motion, at the same frame rate. “Auto” treats interlaced inputs only: when a file does not say it is interlaced, a short part of it (120 frames) is analysed first; “On” treats every input</translation>
    </message>
    <message>
        <source>降噪:</source>
        <translation>Denoise:</translation>
    </message>
    <message>
        <source>色深:</source>
        <translation>Bit depth:</translation>
    </message>
    <message>
        <source>H.265、AV1、VP9 编码输出 MKV、MP4、WebM 或 MOV 时的每像素位数：10 位减少渐变处的色带，部分旧设备不能播放；“同输入”在输入为 10 位时输出 10 位。“保持 HDR”的 HDR 输入总是 10 位</source>
        <translation>Bits per sample of H.265, AV1 and VP9 into MKV, MP4, WebM or MOV: 10-bit shows less banding in gradients, but some older devices cannot play it; “As input” writes 10-bit when the input is 10-bit. An HDR input kept with “Keep HDR” is always 10-bit</translation>
    </message>
    <message>
        <source>减少画面噪点（暗处拍摄、老录像的颗粒）：颗粒少了文件更小，细节也会变柔和。实测 720p 画面，H.264 质量“高”，与不降噪相比（与无噪原画的 SSIM 都更高）：轻噪点 轻 大小 0.40 倍、中 0.24 倍、强 0.22 倍；重噪点 轻 1.00 倍、中 0.83 倍、强 0.35 倍；CPU 时间 轻和中 约 1.1 倍，强 约 5 倍</source>
        <translation>Reduces picture noise (grain from low light or old tapes): less grain makes a smaller file, and details get softer too. Measured on 720p clips, H.264 at quality High, against no denoise (SSIM to the clean picture higher in every case): light grain: Light 0.40× the size, Medium 0.24×, Strong 0.22×; heavy grain: Light 1.00×, Medium 0.83×, Strong 0.35×; CPU time about 1.1× for Light and Medium, about 5× for Strong</translation>
    </message>
    <message>
        <source>裁剪:</source>
        <translation>Crop:</translation>
    </message>
    <message>
        <source>“自动去黑边”在文件各处取几小段画面找出黑边，只去掉每段都黑的边（暗场景和黑色片头不会让画面变小）；“自定义”按 宽:高:X:Y 裁剪。裁剪在缩放之前，所选分辨率套用裁剪后的画面。右键单个文件可查看和修改它的裁剪区域</source>
        <translation>“Remove black bars” looks at a few short parts spread over the file and removes only the bars black in every part (dark scenes and black titles never shrink the picture); “Custom” crops to W:H:X:Y. The crop comes before the scaling: the chosen resolution fits the cropped picture. Right-click a file to see and change its own crop area</translation>
    </message>
    <message>
        <source>宽:高:X:Y（像素，宽和高为偶数），如 1920:800:0:140</source>
        <translation>W:H:X:Y (pixels, even width and height), such as 1920:800:0:140</translation>
    </message>
    <message>
        <source>宽:高:X:Y</source>
        <translation>W:H:X:Y</translation>
    </message>
    <message>
        <source>裁剪区域</source>
        <translation>Crop area</translation>
    </message>
    <message>
        <source>裁剪区域:</source>
        <translation>Crop area:</translation>
    </message>
    <message>
        <source>烧录字幕:</source>
        <translation>Burn in:</translation>
    </message>
    <message>
        <source>把一条字幕画进画面，任何播放器都能看到。“自动”：输入文件旁同名的 .srt 或 .ass 文件，没有则用输入中默认或第一条文字字幕，再没有则用第一条图形字幕（PGS、DVD）；“第 N 条字幕”：输入中的第 N 条字幕；“按语言”：输入中该语言的字幕，没有则用旁边的 名称.语言.srt 文件。选中的字幕不存在时该文件不转换。烧录了哪条字幕写在日志中</source>
        <translation>Draws one subtitle into the picture, so every player shows it. &quot;Auto&quot;: a same-named .srt or .ass file beside the input, else the input&apos;s default or first text subtitle, else its first picture subtitle (PGS, DVD); &quot;Subtitle N&quot;: the input&apos;s Nth subtitle; &quot;By language&quot;: the input&apos;s subtitle in that language, else a name.language.srt file beside it. A file without the chosen subtitle is not converted. The log says which subtitle was burned</translation>
    </message>
</context>
<context>
    <name>SettingsSummary</name>
    <message>
        <source>HDR 画面</source>
        <translation>HDR picture</translation>
    </message>
    <message>
        <source>视频编码</source>
        <translation>video codec</translation>
    </message>
    <message>
        <source>帧率</source>
        <translation>frame rate</translation>
    </message>
    <message>
        <source>质量</source>
        <translation>quality</translation>
    </message>
    <message>
        <source>宽度 %1 px</source>
        <translation>width %1 px</translation>
    </message>
    <message>
        <source>分辨率 </source>
        <translation>resolution </translation>
    </message>
    <message>
        <source>GPU加速</source>
        <translation>GPU acceleration</translation>
    </message>
    <message>
        <source>音频编码</source>
        <translation>audio codec</translation>
    </message>
    <message>
        <source>声道</source>
        <translation>channels</translation>
    </message>
    <message>
        <source>采样率</source>
        <translation>sample rate</translation>
    </message>
    <message>
        <source>比特率</source>
        <translation>bitrate</translation>
    </message>
    <message>
        <source>音量 %1%</source>
        <translation>volume %1%</translation>
    </message>
    <message>
        <source>倒放</source>
        <translation>reverse</translation>
    </message>
    <message>
        <source>GIF帧率</source>
        <translation>GIF fps</translation>
    </message>
    <message>
        <source>将应用: 默认设置</source>
        <translation>Will apply: the defaults</translation>
    </message>
    <message>
        <source>将应用: </source>
        <translation>Will apply: </translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>所有音轨和字幕</source>
        <translation>all tracks and subtitles</translation>
    </message>
    <message>
        <source>保留元数据和日期</source>
        <translation>metadata and dates kept</translation>
    </message>
    <message>
        <source>剪辑 %1</source>
        <translation>range %1</translation>
    </message>
    <message>
        <source>编码速度</source>
        <translation>effort</translation>
    </message>
    <message>
        <source>目标大小 %1 MB</source>
        <translation>target size %1 MB</translation>
    </message>
    <message>
        <source>音量标准化 %1 LUFS</source>
        <translation>loudness %1 LUFS</translation>
    </message>
    <message>
        <source>GIF 原宽度</source>
        <translation>GIF at the original width</translation>
    </message>
    <message>
        <source>GIF宽度 %1 px</source>
        <translation>GIF width %1 px</translation>
    </message>
    <message>
        <source>GIF 播放 %1 次</source>
        <translation>GIF plays %1 times</translation>
    </message>
    <message>
        <source>旋转</source>
        <translation>rotate</translation>
    </message>
    <message>
        <source>去隔行</source>
        <translation>deinterlace</translation>
    </message>
    <message>
        <source>降噪</source>
        <translation>denoise</translation>
    </message>
    <message>
        <source>色深</source>
        <translation>bit depth</translation>
    </message>
    <message>
        <source>裁剪 %1</source>
        <translation>Crop %1</translation>
    </message>
    <message>
        <source>烧录字幕</source>
        <translation>burn subtitles</translation>
    </message>
</context>
<context>
    <name>SettingsText</name>
    <message>
        <source>无法识别的分辨率: %1</source>
        <translation>Unrecognised resolution: %1</translation>
    </message>
</context>
<context>
    <name>SystemText</name>
    <message>
        <source>文件不存在</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>这是一个文件夹</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>文件超过了允许的大小</source>
        <translation>the file is larger than allowed</translation>
    </message>
    <message>
        <source>文件系统是只读的</source>
        <translation>the file system is read-only</translation>
    </message>
    <message>
        <source>数值超出文件系统能记录的范围</source>
        <translation>the value is beyond what the file system can record</translation>
    </message>
    <message>
        <source>路径中有一部分不是文件夹</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>名称太长</source>
        <translation>the name is too long</translation>
    </message>
    <message>
        <source>链接层数太多</source>
        <translation>too many levels of links</translation>
    </message>
    <message>
        <source>系统错误 %1</source>
        <translation>system error %1</translation>
    </message>
</context>
<context>
    <name>TargetSize</name>
    <message>
        <source>无法读取输入的时长，不能按目标大小计算码率</source>
        <translation>The input&apos;s duration cannot be read, so no bit rate can be worked out for the target size</translation>
    </message>
    <message>
        <source>目标大小 %1 MB 太小：%2 秒、%3×%4 的画面至少需要 %5 MB（每像素每帧 %6 比特）才能看清。请设为 %5 MB 以上，或降低分辨率。</source>
        <translation>Target size %1 MB is too small: %2 s of %3×%4 picture need at least %5 MB (%6 bits per pixel per frame) to stay watchable. Set %5 MB or more, or lower the resolution.</translation>
    </message>
</context>
<context>
    <name>TaskCheck</name>
    <message>
        <source>%1 格式下当前视频编码不能保存 HDR，HDR 输入会转为 SDR（保持 HDR 需 H.265、AV1 或 VP9 编码，输出 MKV、MP4、WebM 或 MOV）</source>
        <translation>The current video codec cannot keep HDR in %1; an HDR input is converted to SDR (keeping HDR needs H.265, AV1 or VP9 into MKV, MP4, WebM or MOV)</translation>
    </message>
    <message>
        <source>%1 格式不支持 %2 编码</source>
        <translation>The %1 format cannot hold %2</translation>
    </message>
    <message>
        <source>，请选择“保持原编码”</source>
        <translation>; choose “Original codec”</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>，可选: </source>
        <translation>; available: </translation>
    </message>
    <message>
        <source>无法识别的速度: %1（请输入 0.1x 到 100x 之间的倍数，如 1.5x）</source>
        <translation>Unrecognised speed: %1 (enter a factor from 0.1x to 100x, such as 1.5x)</translation>
    </message>
    <message>
        <source>仅在分辨率选择“自定义”时有效</source>
        <translation>Only with the “Custom” resolution</translation>
    </message>
    <message>
        <source>仅在输出GIF时有效</source>
        <translation>Only when making a GIF</translation>
    </message>
    <message>
        <source>输出音频时没有画面</source>
        <translation>Audio output has no picture</translation>
    </message>
    <message>
        <source>GIF 没有声音</source>
        <translation>A GIF has no sound</translation>
    </message>
    <message>
        <source>GIF 输入不使用GPU加速</source>
        <translation>GIF input does not use GPU acceleration</translation>
    </message>
    <message>
        <source>音频编码由输出格式决定</source>
        <translation>The output format decides the audio codec</translation>
    </message>
    <message>
        <source>%1 为无损格式，不使用比特率</source>
        <translation>%1 is lossless and takes no bitrate</translation>
    </message>
    <message>
        <source>“保持原编码”使用固定质量；要调整质量请选择 H.264、H.265、VP8 或 VP9</source>
        <translation>“Original codec” keeps a fixed quality; to adjust the quality choose H.264, H.265, VP8 or VP9</translation>
    </message>
    <message>
        <source>%1 格式下当前视频编码使用固定质量</source>
        <translation>In %1 the current video codec uses a fixed quality</translation>
    </message>
    <message>
        <source>%1 格式固定使用 %2 编码</source>
        <translation>%1 always uses %2</translation>
    </message>
    <message>
        <source>GPU加速仅用于 H.264/H.265 编码（%1 格式下当前选择不使用）</source>
        <translation>GPU acceleration is only for H.264/H.265 (the current choice in %1 does not use it)</translation>
    </message>
    <message>
        <source>%1 格式的音频固定使用 %2 编码</source>
        <translation>Audio in %1 always uses %2</translation>
    </message>
    <message>
        <source>MXF 格式的音频固定为 48000 Hz</source>
        <translation>Audio in MXF is always 48000 Hz</translation>
    </message>
    <message>
        <source>比特率仅对 AAC、MP3 编码有效（%1 格式下当前选择不使用）</source>
        <translation>The bitrate applies only to AAC and MP3 (the current choice in %1 does not use it)</translation>
    </message>
    <message>
        <source>输入文件没有音频流，无法转换为音频</source>
        <translation>The input file has no audio stream and cannot be converted to audio</translation>
    </message>
    <message>
        <source>输入文件没有视频画面（只有声音），无法转换为GIF；请改用“视频转音频”</source>
        <translation>The input file has no picture (only sound) and cannot be converted to GIF; use &quot;Video to audio&quot; instead</translation>
    </message>
    <message>
        <source>输入文件没有视频画面（只有声音），无法转换为视频；请改用“视频转音频”</source>
        <translation>The input file has no picture (only sound) and cannot be converted to video; use &quot;Video to audio&quot; instead</translation>
    </message>
    <message>
        <source>GIF 转视频需要重新编码画面，不能直接复制</source>
        <translation>GIF to video must encode the pictures; they cannot be copied</translation>
    </message>
    <message>
        <source>%1 格式不能容纳输入的 %2 视频，无法直接复制；请选择重新编码或换一种输出格式</source>
        <translation>The %1 format cannot hold the input&apos;s %2 video, so it cannot be copied; choose a codec to re-encode or another output format</translation>
    </message>
    <message>
        <source>%1 格式不能容纳输入的 %2 音频，无法直接复制；请选择重新编码或换一种输出格式</source>
        <translation>The %1 format cannot hold the input&apos;s %2 audio, so it cannot be copied; choose a codec to re-encode or another output format</translation>
    </message>
    <message>
        <source>直接复制视频时不解码画面，此项不起作用</source>
        <translation>Copying the video decodes no pictures: this setting has no effect</translation>
    </message>
    <message>
        <source>直接复制音频时不重新编码，此项不起作用</source>
        <translation>Copying the audio re-encodes nothing: this setting has no effect</translation>
    </message>
    <message>
        <source>仅在视频转视频时有效</source>
        <translation>Only used for video to video</translation>
    </message>
    <message>
        <source>倒放时只保留第一条音轨，不保留字幕</source>
        <translation>When reversing, only the first audio track is kept and no subtitles</translation>
    </message>
    <message>
        <source>声音只有 %1 毫秒，太短，无法改变速度（至少需要 %2 毫秒）；请把速度设为 1.0x，或选择更长的文件</source>
        <translation>The sound is only %1 ms long, too short to change its speed (it takes at least %2 ms); set the speed to 1.0x or choose a longer file</translation>
    </message>
    <message>
        <source>GIF 只有 8 位 SDR 画面，HDR 输入总是转为 SDR</source>
        <translation>A GIF holds 8-bit SDR pictures only; an HDR input is always converted to SDR</translation>
    </message>
    <message>
        <source>GIF 输入没有 HDR 画面</source>
        <translation>A GIF input has no HDR picture</translation>
    </message>
    <message>
        <source>GIF 输出由“GIF宽度”“GIF帧率”和“播放次数”决定</source>
        <translation>GIF output is set by “GIF width”, “GIF fps” and “Plays”</translation>
    </message>
    <message>
        <source>%1 格式使用固定的画面设置，此项不起作用</source>
        <translation>%1 uses a fixed picture: this setting has no effect</translation>
    </message>
    <message>
        <source>GIF 只有 8 位画面</source>
        <translation>A GIF holds 8-bit pictures only</translation>
    </message>
    <message>
        <source>GIF 画面不是隔行扫描的</source>
        <translation>A GIF picture is not interlaced</translation>
    </message>
    <message>
        <source>GIF 输入只有 8 位画面</source>
        <translation>A GIF input has 8-bit pictures only</translation>
    </message>
    <message>
        <source>%1 格式下当前视频编码只写 8 位画面（10 位需 H.265、AV1 或 VP9 编码，输出 MKV、MP4、WebM 或 MOV）</source>
        <translation>The current video codec writes 8-bit pictures in %1 (10-bit needs H.265, AV1 or VP9 into MKV, MP4, WebM or MOV)</translation>
    </message>
    <message>
        <source>仅在裁剪选择“自定义”时有效</source>
        <translation>Only used when crop is “Custom”</translation>
    </message>
    <message>
        <source>只在视频转视频时烧录字幕</source>
        <translation>Subtitles are burned only from video to video</translation>
    </message>
    <message>
        <source>SWF 格式的画面不经过滤镜，不烧录字幕</source>
        <translation>SWF pictures go through no filters: no subtitles are burned</translation>
    </message>
</context>
<context>
    <name>TaskStage</name>
    <message>
        <source>倒放：第 %1/%2 段</source>
        <translation>Reversing: part %1/%2</translation>
    </message>
    <message>
        <source>倒放：合成</source>
        <translation>Reversing: joining</translation>
    </message>
    <message>
        <source>测量音量</source>
        <translation>Measuring loudness</translation>
    </message>
    <message>
        <source>两遍编码：第 %1/%2 遍</source>
        <translation>Two-pass: pass %1/%2</translation>
    </message>
    <message>
        <source>按所选质量编码</source>
        <translation>Encoding at the chosen quality</translation>
    </message>
</context>
<context>
    <name>TimeEstimate</name>
    <message>
        <source>剩余 %1:%2:%3</source>
        <translation>%1:%2:%3 left</translation>
    </message>
    <message>
        <source>剩余 %1:%2</source>
        <translation>%1:%2 left</translation>
    </message>
</context>
<context>
    <name>TrimDialog</name>
    <message>
        <source>设置剪辑范围</source>
        <translation>Set Range</translation>
    </message>
    <message>
        <source>文件长度: %1</source>
        <translation>Length: %1</translation>
    </message>
    <message>
        <source>文件长度: 未知</source>
        <translation>Length: unknown</translation>
    </message>
    <message>
        <source>开头</source>
        <translation>Beginning</translation>
    </message>
    <message>
        <source>结尾</source>
        <translation>End</translation>
    </message>
    <message>
        <source>开始:</source>
        <translation>Start:</translation>
    </message>
    <message>
        <source>结束:</source>
        <translation>End:</translation>
    </message>
    <message>
        <source>秒数（12.5）或 [时:]分:秒[.毫秒]（01:02.5）。两项都留空时，此文件使用设置中的剪辑范围。</source>
        <translation>Seconds (12.5) or [HH:]MM:SS[.mmm] (01:02.5). With both empty, this file takes the range in the settings.</translation>
    </message>
    <message>
        <source>设置中的剪辑范围: 无法识别，请先改正设置中的时间</source>
        <translation>Range in the settings: cannot be read; correct the times in the settings first</translation>
    </message>
    <message>
        <source>设置中的剪辑范围: 整个文件</source>
        <translation>Range in the settings: the whole file</translation>
    </message>
    <message>
        <source>设置中的剪辑范围: %1</source>
        <translation>Range in the settings: %1</translation>
    </message>
</context>
<context>
    <name>TrimRange</name>
    <message>
        <source>无法识别的时间“%1”：请写秒数（如 12.5）或 [时:]分:秒[.毫秒]（如 01:02.5）</source>
        <translation>Unrecognised time “%1”: write seconds (e.g. 12.5) or [HH:]MM:SS[.mmm] (e.g. 01:02.5)</translation>
    </message>
    <message>
        <source>时间不能为负数：“%1”</source>
        <translation>A time cannot be negative: “%1”</translation>
    </message>
    <message>
        <source>秒数必须小于 60：“%1”</source>
        <translation>Seconds must be under 60: “%1”</translation>
    </message>
    <message>
        <source>分钟数必须小于 60：“%1”</source>
        <translation>Minutes must be under 60: “%1”</translation>
    </message>
    <message>
        <source>时间过长：“%1”（最多 100 小时）</source>
        <translation>Time too long: “%1” (at most 100 hours)</translation>
    </message>
    <message>
        <source>结尾</source>
        <translation>End</translation>
    </message>
    <message>
        <source>开始时间不能为负数</source>
        <translation>The start cannot be negative</translation>
    </message>
    <message>
        <source>结束时间（%1）必须晚于开始时间（%2）</source>
        <translation>The end (%1) must come after the start (%2)</translation>
    </message>
    <message>
        <source>剪辑的开始时间 %1 不在文件内：文件只有 %2</source>
        <translation>The range starts at %1, outside the file: it is only %2 long</translation>
    </message>
    <message>
        <source>剪辑的结束时间 %1 超出了文件的长度 %2</source>
        <translation>The range ends at %1, past the file&apos;s length of %2</translation>
    </message>
</context>
<context>
    <name>VideoCommand</name>
    <message>
        <source>无法识别的帧率: %1</source>
        <translation>Unrecognised frame rate: %1</translation>
    </message>
</context>
<context>
    <name>WhenDone</name>
    <message>
        <source>无</source>
        <translation>Nothing</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>休眠</source>
        <translation>Suspend</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Power off</translation>
    </message>
    <message>
        <source>完成后</source>
        <translation>When done</translation>
    </message>
    <message>
        <source>完成后: %1</source>
        <translation>When done: %1</translation>
    </message>
    <message>
        <source>全部转换完成后: %1</source>
        <translation>When every file is done: %1</translation>
    </message>
    <message>
        <source>此版本不支持休眠和关机（编译时没有 Qt D-Bus）</source>
        <translation>This build cannot suspend or power off (built without Qt D-Bus)</translation>
    </message>
    <message>
        <source>所有文件已转换完，%1 秒后%2。</source>
        <translation>Every file is done. %2 in %1 s.</translation>
    </message>
    <message>
        <source>立即%1</source>
        <translation>%1 now</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>已取消完成后的操作</source>
        <translation>The action when done was cancelled</translation>
    </message>
</context>
<context>
    <name>SettingsTabs</name>
    <message>
        <source>字幕</source>
        <translation>Subtitles</translation>
    </message>
    <message>
        <source>画面</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>视频</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>GIF</source>
        <translation>GIF</translation>
    </message>
    <message>
        <source>音频</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Advanced</translation>
    </message>
</context>
<context>
    <name>Crop</name>
    <message>
        <source>裁剪区域“%1”无法识别：请写成 宽:高:X:Y，如 1920:800:0:140</source>
        <translation>The crop area “%1” cannot be read: write it as W:H:X:Y, such as 1920:800:0:140</translation>
    </message>
    <message>
        <source>裁剪区域 %1 太小：宽和高至少 16 像素</source>
        <translation>The crop area %1 is too small: width and height must be at least 16 pixels</translation>
    </message>
    <message>
        <source>裁剪区域 %1 的宽和高须为偶数：请改为 %2:%3:%4:%5</source>
        <translation>The crop area %1 needs an even width and height: change it to %2:%3:%4:%5</translation>
    </message>
    <message>
        <source>裁剪区域 %1 超出了画面（%2×%3）：请让 X+宽 不超过 %2、Y+高 不超过 %3</source>
        <translation>The crop area %1 reaches outside the picture (%2×%3): keep X+width within %2 and Y+height within %3</translation>
    </message>
    <message>
        <source>裁剪区域 %1 的 X 和 Y 须为偶数（这个画面的颜色按两个像素保存）：请改为 %2:%3:%4:%5</source>
        <translation>The crop area %1 needs an even X and Y (this picture keeps its colour for pairs of pixels): change it to %2:%3:%4:%5</translation>
    </message>
</context>
<context>
    <name>CropDialog</name>
    <message>
        <source>设置裁剪区域</source>
        <translation>Set crop area</translation>
    </message>
    <message>
        <source>正在检测黑边…</source>
        <translation>Looking for black bars…</translation>
    </message>
    <message>
        <source>宽:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>高:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>X（左边）:</source>
        <translation>X (left):</translation>
    </message>
    <message>
        <source>Y（上边）:</source>
        <translation>Y (top):</translation>
    </message>
    <message>
        <source>保留的画面：宽和高为偶数，左上角在 X、Y。此区域只用于这个文件，优先于设置中的“裁剪”。</source>
        <translation>The picture kept: an even width and height, its top left corner at X, Y. This area applies to this file only, over “Crop” in the settings.</translation>
    </message>
    <message>
        <source>使用设置中的裁剪</source>
        <translation>Use the settings’ crop</translation>
    </message>
    <message>
        <source>画面大小未知</source>
        <translation>picture size unknown</translation>
    </message>
    <message>
        <source>画面 %1×%2</source>
        <translation>picture %1×%2</translation>
    </message>
    <message>
        <source>未发现黑边（%1）</source>
        <translation>No black bars found (%1)</translation>
    </message>
    <message>
        <source>检测到的画面: %1（%2）</source>
        <translation>Picture found: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>BurnSubtitles</name>
    <message>
        <source>无法识别要烧录的字幕“%1”：请选择字幕序号、三个字母的语言代码或字幕文件</source>
        <translation>Cannot tell which subtitle to burn from &quot;%1&quot;: choose a subtitle number, a three-letter language code or a subtitle file</translation>
    </message>
    <message>
        <source>找不到要烧录的字幕文件 %1，请检查文件是否存在</source>
        <translation>The subtitle file to burn, %1, cannot be found: check that it exists</translation>
    </message>
    <message>
        <source>此文件没有第 %1 条字幕（只有 %2 条），请改选要烧录的字幕</source>
        <translation>This file has no subtitle %1 (it has %2): choose another subtitle to burn</translation>
    </message>
    <message>
        <source>此文件没有语言为 %1 的字幕，旁边也没有 %2 或 %3，请改选要烧录的字幕</source>
        <translation>This file has no subtitle in %1, and there is no %2 or %3 beside it: choose another subtitle to burn</translation>
    </message>
    <message>
        <source>字幕文件 %1</source>
        <translation>subtitle file %1</translation>
    </message>
    <message>
        <source>第 %1 条字幕（%2）</source>
        <translation>subtitle %1 (%2)</translation>
    </message>
</context>
</TS>

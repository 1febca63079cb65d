// marvesta-host: a command-line VST3 host for trying and testing the plug-in.
#include <iostream>

#include "host/LoudnessTally.h"
#include "host/ParameterWatch.h"
#include "learn/LearnSearch.h"
#include "parameters/ParameterTable.h"
#include "platform/Platform.h"
#include "host/PluginHost.h"
#include "host/TestSignal.h"
#include "host/WavFile.h"
#include "host/WavReader.h"
#include "host/WavWriter.h"

namespace
{
    // Printed after parse errors and unknown commands.
    const char* usage =
        "usage: marvesta-host COMMAND BUNDLE [options]\n"
        "commands:\n"
        "  info       class info: name, vendor, version, category\n"
        "  params     the parameters: index, ID, name, range, default, unit, steps\n"
        "  layouts    which bus layouts the plug-in accepts\n"
        "  latency    prepare and report the latency\n"
        "  process    process a WAV file or a generated signal and write a WAV file\n"
        "  state      save the state after --set changes (--state-out), or load one (--state-in)\n"
        "  window     open the plug-in's window and print every parameter gesture and change\n"
        "             until the window is closed (or --seconds pass); plays --in or --signal\n"
        "             through the plug-in in real time, looped, when given\n"
        "options:\n"
        "  --rate HZ            sample rate (48000)\n"
        "  --block N            block size (512)\n"
        "  --channels 1|2       channels of the generated signal and the layout (2)\n"
        "  --in FILE.wav        input file for process\n"
        "  --signal KIND        music (or demo), sine, noise, impulse, silence\n"
        "  --seconds S          length of the generated signal (10); for window, how long to stay open\n"
        "  --level DB           level of the generated signal in dBFS (-12)\n"
        "  --freq HZ            frequency of the sine (997)\n"
        "  --out FILE.wav       output file for process: lined up with the input sample for sample\n"
        "                       (the plug-in's latency taken out, the tail flushed), as long as the input\n"
        "  --raw                for process: the plug-in's output as it comes, delayed by its latency\n"
        "                       (the input's last latency samples never come out)\n"
        "  --set ID=VALUE       set a parameter in real units before processing (repeatable)\n"
        "  --state-in FILE      load a state block before anything else\n"
        "  --state-out FILE     save the state block after processing\n"
        "  --learn              before processing, learn GAIN from the input with the plug-in's\n"
        "                       own limiter (MODE, TARGET, AMOUNT, CEILING, WEIGHT and RELEASE as set)\n";

    // Defaults match the usage text. haveSignal and haveSeconds record whether --signal and
    // --seconds were given, since the settings fields always hold a value.
    struct Options
    {
        juce::String command, bundle;
        double rate = 48000.0;
        int block = 512;
        int channels = 2;
        juce::String in, out, stateIn, stateOut;
        TestSignal::Settings signal;
        bool haveSignal = false;
        bool haveSeconds = false;
        juce::StringArray sets;
        bool learn = false;
        bool raw = false;
    };

    bool parse (int argc, char** argv, Options& o, juce::String& error)
    {
        // The command and bundle must come first, after the program name; options follow in any
        // order.
        if (argc < 3)
        {
            error = "missing command or bundle";
            return false;
        }
        o.command = argv[1];
        o.bundle = argv[2];
        for (int i = 3; i < argc; ++i)
        {
            const juce::String arg (argv[i]);
            // Consumes the next argument as the value. At the end of the list it returns an empty
            // string, which parses as 0, so a trailing --block gives block 0.
            auto value = [&] () -> juce::String
            {
                if (i + 1 >= argc)
                    return {};
                return juce::String (argv[++i]);
            };
            if (arg == "--rate") o.rate = value().getDoubleValue();
            else if (arg == "--block") o.block = value().getIntValue();
            else if (arg == "--channels") o.channels = value().getIntValue();
            else if (arg == "--in") o.in = value();
            else if (arg == "--out") o.out = value();
            else if (arg == "--state-in") o.stateIn = value();
            else if (arg == "--state-out") o.stateOut = value();
            else if (arg == "--seconds")
            {
                o.signal.seconds = value().getDoubleValue();
                o.haveSeconds = true;
            }
            else if (arg == "--level") o.signal.levelDb = value().getFloatValue();
            else if (arg == "--freq") o.signal.frequency = value().getDoubleValue();
            else if (arg == "--set") o.sets.add (value());
            else if (arg == "--learn") o.learn = true;
            else if (arg == "--raw") o.raw = true;
            else if (arg == "--signal")
            {
                // Stops the whole parse on an unknown kind.
                if (! TestSignal::parseKind (value(), o.signal.kind))
                {
                    error = "unknown signal";
                    return false;
                }
                o.haveSignal = true;
            }
            else
            {
                error = "unknown option " + arg;
                return false;
            }
        }
        // Checked after all options, so it does not matter where --channels appeared.
        if (o.channels != 1 && o.channels != 2)
        {
            error = "--channels must be 1 or 2";
            return false;
        }
        return true;
    }

    bool applySets (PluginHost& host, const juce::StringArray& sets)
    {
        for (const auto& s : sets)
        {
            // Splits at the first '=', so "X=a=b" sets X to "a=b". Without any '=', the whole
            // string becomes the ID and the text is empty.
            const auto id = s.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = s.fromFirstOccurrenceOf ("=", false, false).trim();
            // Stops at the first unknown parameter; the ones set before it stay set.
            if (id.isEmpty() || ! host.setParameterText (id, text))
            {
                std::cerr << "marvesta-host: no parameter " << id << "\n";
                return false;
            }
        }
        // Lets messages caused by the changes be dispatched before anything else happens.
        PluginHost::pumpMessages (10);
        return true;
    }

    bool readFile (const juce::String& path, juce::MemoryBlock& data)
    {
        // A relative path resolves against the current directory; an absolute path is used as it
        // is.
        return juce::File::getCurrentWorkingDirectory().getChildFile (path).loadFileAsData (data);
    }

    float parameterNumber (PluginHost& host, const char* id)
    {
        // Parses the leading number of the displayed text, so "-1.5 dB" gives -1.5 and text
        // without a leading number gives 0.
        return host.getParameterText (id).getFloatValue();
    }

    // Runs the same search as the plug-in's LEARN over the whole input and
    // writes the learned GAIN into the plug-in, as the window would.
    bool learnGain (PluginHost& host, const juce::AudioBuffer<float>& audio, double rate)
    {
        LearnSettings settings;
        using namespace marvesta;
        // MASTER when the MODE text equals the master mode's name; any other text means MIX.
        settings.master = host.getParameterText (ids::mode) == modeNames[masterMode];
        settings.ceiling = parameterNumber (host, ids::ceiling);
        settings.weight = parameterNumber (host, ids::weight);
        settings.release = parameterNumber (host, ids::release);
        settings.targetLufs = parameterNumber (host, ids::targetLufs);
        settings.targetGr = parameterNumber (host, ids::targetGr);

        // Channel 1 for stereo input and channel 0 again for mono, so both pointers are valid.
        const float* right = audio.getReadPointer (std::min (1, audio.getNumChannels() - 1));
        // Only the search is timed, for the report line.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto result = solveLearnGain (audio.getReadPointer (0), right, audio.getNumSamples(), rate, settings);
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        static const char* const names[] = { "idle", "capturing", "analysing", "learned", "no signal",
                                             "out of range", "learned with too much reduction" };
        // The status indexes the names; a value outside 0..6 prints "?".
        const int status = (int) result.status;
        std::cout << "learn: " << (settings.master ? "MASTER, TARGET " + juce::String (settings.targetLufs, 1) + " LUFS"
                                                   : "MIX, AMOUNT " + juce::String (settings.targetGr, 1) + " dB")
                  << ": " << (status >= 0 && status <= 6 ? names[status] : "?") << ", GAIN " << juce::String (result.gainDb, 1)
                  << " dB (simulated " << juce::String (result.integratedLufs, 2) << " LUFS, "
                  << juce::String (result.gainReductionDb, 2) << " dB reduction"
                  << (result.droppedSamples > 0 ? "; " + juce::String ((double) result.droppedSamples / rate, 2) + " s of the input left out"
                                                : juce::String())
                  << ") in " << juce::String (seconds, 2) << " s\n";

        // Any other outcome is printed but leaves GAIN unchanged, and processing goes on; only
        // failing to set GAIN stops the command.
        if (result.status != LearnStatus::learned && result.status != LearnStatus::tooMuchReduction)
            return true;
        return host.setParameterText (marvesta::ids::gain, juce::String (result.gainDb, 1));
    }

    juce::File fileFor (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    // The input of process and window: the --in file (whose rate replaces
    // the given one) or the generated signal.
    bool readInput (const Options& o, juce::AudioBuffer<float>& audio, double& rate)
    {
        // Without --in, the signal is generated at the given rate with --channels; working on a
        // copy leaves the options untouched.
        if (o.in.isEmpty())
        {
            auto settings = o.signal;
            settings.sampleRate = rate;
            settings.channels = o.channels;
            audio = TestSignal::generate (settings);
            return true;
        }
        juce::String error;
        // The file's rate overwrites rate, and its channel count is taken as it is.
        if (WavFile::read (fileFor (o.in), audio, rate, error))
            return true;
        std::cerr << "marvesta-host: " << error << "\n";
        return false;
    }

    // The plug-in's window in a desktop window of its own; closing it ends the
    // command.
    struct HostWindow : public juce::DocumentWindow
    {
        // closedFlag belongs to the caller and must outlive the window. The window owns the editor
        // through setContentOwned.
        HostWindow (juce::AudioProcessorEditor* editor, bool& closedFlag)
            : juce::DocumentWindow ("MARVESTA (marvesta-host)", juce::Colours::black, juce::DocumentWindow::closeButton),
              closed (closedFlag)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (editor, true);
            setResizable (false, false);
            setTopLeftPosition (40, 40);
            setVisible (true);
        }
        // Closing only sets the flag; the window is destroyed when the caller's scope ends.
        void closeButtonPressed() override { closed = true; }
        bool& closed;
    };

    // Plays audio through the plug-in at the speed of the clock, from the
    // message thread: blocks are processed as their time comes, the signal
    // looping, so the window's meters follow as they would in a DAW.
    struct RealTimePlayer : private juce::Timer
    {
        // Owns the signal moved in and a one-block scratch buffer; the first block runs on a timer
        // callback about 5 ms later.
        RealTimePlayer (PluginHost& h, juce::AudioBuffer<float> signal, double sampleRate, int blockSize)
            : host (h), audio (std::move (signal)), rate (sampleRate), block (blockSize),
              buffer (audio.getNumChannels(), blockSize)
        {
            started = juce::Time::getMillisecondCounterHiRes();
            startTimer (5);
        }
        ~RealTimePlayer() override { stopTimer(); }

        void timerCallback() override
        {
            // due is the number of samples the clock has reached; for example, 100 ms at 48000 Hz
            // gives 4800.
            const auto due = (juce::int64) ((juce::Time::getMillisecondCounterHiRes() - started) * rate / 1000.0);
            // Processes whole blocks until playback catches up with the clock, so after a stall
            // several blocks run at once. An empty signal processes nothing.
            while (played + block <= due && audio.getNumSamples() > 0)
            {
                // position wraps at the signal's end, so the signal loops. The processed output is
                // discarded; only the plug-in itself, and so its window, sees it.
                for (int i = 0; i < block; ++i, position = (position + 1) % audio.getNumSamples())
                    for (int c = 0; c < audio.getNumChannels(); ++c)
                        buffer.setSample (c, i, audio.getSample (c, position));
                host.process (buffer, block);
                played += block;
            }

            // Wakes again when the next block is due, not before.
            const auto nextMs = started + (double) (played + block) * 1000.0 / rate;
            // Example: blocks of 512 at 48000 Hz fall due every 10.67 ms; the wait is rounded up
            // to at least 1 ms.
            startTimer (std::max (1, (int) std::ceil (nextMs - juce::Time::getMillisecondCounterHiRes())));
        }

        PluginHost& host;
        juce::AudioBuffer<float> audio;
        double rate;
        int block;
        juce::AudioBuffer<float> buffer;
        double started = 0.0;
        juce::int64 played = 0;
        int position = 0;
    };

    int openWindow (PluginHost& host, const Options& o)
    {
        // A player exists only with --in or --signal; otherwise the window opens with the plug-in
        // unprepared.
        std::unique_ptr<RealTimePlayer> player;
        if (o.in.isNotEmpty() || o.haveSignal)
        {
            juce::AudioBuffer<float> audio;
            double rate = o.rate;
            if (! readInput (o, audio, rate))
                return 1;
            // The layout is mono or stereo. A file with more channels still hands all of them to
            // process(), whose block keeps the extra channels.
            host.prepare (rate, o.block, juce::jlimit (1, 2, audio.getNumChannels()));
            player = std::make_unique<RealTimePlayer> (host, std::move (audio), rate, o.block);
        }

        // std::endl flushes each event, so events appear at once even when output is piped.
        ParameterWatch watch (host.getInstance(), [] (const juce::String& event) { std::cout << event << std::endl; });

        // The window created below takes ownership. On this error path the player is destroyed on
        // return.
        auto* editor = host.getInstance().createEditorIfNeeded();
        if (editor == nullptr)
        {
            std::cerr << "marvesta-host: the plug-in has no window\n";
            return 1;
        }
        bool closed = false;
        {
            HostWindow window (editor, closed);
            // Used only when --seconds was given; the default of 10 seconds is otherwise ignored.
            const auto until = juce::Time::getMillisecondCounterHiRes() + o.signal.seconds * 1000.0;
            // The loop waits for messages; it looks at the close and the time
            // five times a second.
            while (! closed && ! (o.haveSeconds && juce::Time::getMillisecondCounterHiRes() >= until))
                PluginHost::pumpMessages (o.haveSeconds ? juce::jlimit (1, 200, (int) (until - juce::Time::getMillisecondCounterHiRes()))
                                                        : 200);
        }
        // The player stops after the window is gone. The final pump dispatches messages left by
        // the closed window before the host is destroyed.
        player.reset();
        PluginHost::pumpMessages (20);
        return 0;
    }

    int run (const Options& o)
    {
        // A window needs a screen. Without one (no X display, or Wine without
        // a display) JUCE's window would crash the host.
        if (o.command == "window"
            && (! marvesta::platform::canMakeWindows() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr))
        {
            std::cerr << "marvesta-host: no display to open the window on\n";
            return 1;
        }

        juce::String error;
        // This rate and block size serve only to create the instance; commands that process
        // prepare again with the input's rate.
        auto host = PluginHost::load (fileFor (o.bundle), error, o.rate, o.block);
        if (host == nullptr)
        {
            std::cerr << "marvesta-host: " << error << "\n";
            return 1;
        }

        // Loaded before any command runs, so info, params and every later command see the loaded
        // state.
        if (o.stateIn.isNotEmpty())
        {
            juce::MemoryBlock state;
            if (! readFile (o.stateIn, state))
            {
                std::cerr << "marvesta-host: cannot read " << o.stateIn << "\n";
                return 1;
            }
            host->loadState (state);
        }

        if (o.command == "info")
        {
            const auto& d = host->getDescription();
            std::cout << "name: " << d.name << "\n"
                      << "vendor: " << d.manufacturerName << "\n"
                      << "version: " << d.version << "\n"
                      << "category: " << d.category << "\n"
                      << "format: " << d.pluginFormatName << "\n"
                      << "inputs: " << d.numInputChannels << "\n"
                      << "outputs: " << d.numOutputChannels << "\n";
            return 0;
        }

        if (o.command == "params")
        {
            // Prints one tab-separated line per parameter: the own ID when recognised (else the
            // VST3 ID), the VST3 ID, name, range, default, unit or "-", steps, and a bypass mark.
            for (const auto& p : host->getParameters())
                std::cout << p.index << "\t" << (p.id.isNotEmpty() ? p.id : p.vstId) << "\t" << p.vstId << "\t"
                          << p.name << "\t" << p.minimumText << " .. " << p.maximumText << "\tdefault "
                          << p.defaultText << "\t" << (p.label.isNotEmpty() ? p.label : juce::String ("-"))
                          << "\tsteps "
                          << (p.numSteps == juce::AudioProcessor::getDefaultNumParameterSteps() ? juce::String ("continuous")
                                                                                                 : juce::String (p.numSteps))
                          << (p.isBypass ? "\tbypass" : "") << "\n";
            return 0;
        }

        if (o.command == "layouts")
        {
            using S = juce::AudioChannelSet;
            // Each pair is only tried with supportsLayout(); nothing is applied.
            const std::pair<const char*, std::pair<S, S>> layouts[] = {
                { "mono/mono", { S::mono(), S::mono() } },
                { "stereo/stereo", { S::stereo(), S::stereo() } },
                { "mono/stereo", { S::mono(), S::stereo() } },
                { "stereo/mono", { S::stereo(), S::mono() } },
                { "LCR/LCR", { S::createLCR(), S::createLCR() } },
                { "quadraphonic/quadraphonic", { S::quadraphonic(), S::quadraphonic() } },
                { "5.1/5.1", { S::create5point1(), S::create5point1() } },
                { "7.1/7.1", { S::create7point1(), S::create7point1() } },
            };
            for (const auto& [name, sets] : layouts)
                std::cout << name << ": " << (host->supportsLayout (sets.first, sets.second) ? "accepted" : "refused")
                          << "\n";
            return 0;
        }

        if (o.command == "latency")
        {
            std::cout << "latency: " << host->prepare (o.rate, o.block, o.channels) << " samples at " << o.rate
                      << " Hz\n";
            return 0;
        }

        if (o.command == "process" || o.command == "state")
        {
            // The --set values are applied first, so both process and state see them.
            if (! applySets (*host, o.sets))
                return 1;

            if (o.command == "process")
            {
                // The --in file is read a block at a time as it is processed;
                // a generated signal, or a file that LEARN needs whole, is
                // processed from memory.
                juce::AudioBuffer<float> audio;
                std::unique_ptr<WavReader> file;
                double rate = o.rate;
                // LEARN needs the whole input, so with --learn even a file is read into memory.
                if (o.in.isNotEmpty() && ! o.learn)
                {
                    file = WavReader::open (fileFor (o.in), error);
                    if (file == nullptr)
                    {
                        std::cerr << "marvesta-host: " << error << "\n";
                        return 1;
                    }
                    rate = file->getSampleRate();
                }
                else if (! readInput (o, audio, rate))
                    return 1;

                // Learning happens before prepare(), so the GAIN it sets applies to all of the
                // processing that follows.
                if (o.learn && ! learnGain (*host, audio, rate))
                    return 1;

                // Every input channel flows through the stream and into the output, while the
                // layout is limited to 1..2. A 6-channel file therefore gets a stereo layout,
                // 6-channel blocks and a 6-channel output.
                const int fileChannels = file != nullptr ? file->getNumChannels() : audio.getNumChannels();
                const juce::int64 length = file != nullptr ? file->getLength() : audio.getNumSamples();
                const int channels = juce::jlimit (1, 2, fileChannels);
                const int latency = host->prepare (rate, o.block, channels);
                std::cout << "latency: " << latency << " samples\n";

                std::unique_ptr<WavWriter> writer;
                if (o.out.isNotEmpty() && (writer = WavWriter::open (fileFor (o.out), rate, fileChannels, error)) == nullptr)
                {
                    std::cerr << "marvesta-host: " << error << "\n";
                    return 1;
                }

                // Input is measured as it is filled and output as it is taken, so with alignment
                // both cover exactly the input's length.
                LoudnessTally inputLoudness (rate, fileChannels), outputLoudness (rate, fileChannels);
                bool readFailed = false;
                // Aligned unless --raw is given, in which case take receives the output as it
                // comes.
                const bool streamed = host->processStream (
                    fileChannels, length, o.block, ! o.raw,
                    [&] (juce::AudioBuffer<float>& block, juce::int64 start, int count)
                    {
                        // A file is read straight into the block; readFailed records which side
                        // stopped the stream.
                        if (file != nullptr)
                            readFailed = ! file->read (block, start, count);
                        else
                            for (int c = 0; c < fileChannels; ++c)
                                block.copyFrom (c, 0, audio, c, (int) start, count);
                        inputLoudness.add (block, 0, count);
                        return ! readFailed;
                    },
                    [&] (const juce::AudioBuffer<float>& block, int offset, juce::int64, int count)
                    {
                        outputLoudness.add (block, offset, count);
                        // Without --out the output is still measured.
                        return writer == nullptr || writer->write (block, offset, count);
                    });
                if (! streamed)
                {
                    // readFailed tells the cause; otherwise it was the writer that failed.
                    std::cerr << "marvesta-host: cannot " << (readFailed ? "read " + fileFor (o.in).getFullPathName()
                                                                          : "write " + fileFor (o.out).getFullPathName())
                              << "\n";
                    return 1;
                }

                std::cout << "input:  " << inputLoudness.report().describe() << "\n";
                if (o.raw)
                    std::cout << "timing: raw, delayed by " << latency << " samples\n";
                else
                    std::cout << "timing: lined up with the input\n";
                std::cout << "output: " << outputLoudness.report().describe() << "\n";

                if (writer != nullptr)
                {
                    file.reset(); // the output may replace the input
                    // Finishing after the reader is closed lets the temporary file replace a
                    // target that was also the input.
                    if (! writer->finish (error))
                    {
                        std::cerr << "marvesta-host: " << error << "\n";
                        return 1;
                    }
                    std::cout << "wrote " << fileFor (o.out).getFullPathName() << "\n";
                }
            }

            if (o.stateOut.isNotEmpty())
            {
                const auto state = host->saveState();
                // The state file is replaced whole.
                if (! fileFor (o.stateOut).replaceWithData (state.getData(), state.getSize()))
                {
                    std::cerr << "marvesta-host: cannot write " << o.stateOut << "\n";
                    return 1;
                }
            }

            // Final values are looked up by VST3 ID, which the second pass of findParameter()
            // matches.
            for (const auto& p : host->getParameters())
                std::cout << (p.id.isNotEmpty() ? p.id : p.vstId) << " = " << host->getParameterText (p.vstId) << "\n";
            return 0;
        }

        if (o.command == "window")
        {
            if (! applySets (*host, o.sets))
                return 1;
            return openWindow (*host, o);
        }

        // Usage errors return 2, as a parse failure does; runtime failures return 1.
        std::cerr << "marvesta-host: unknown command " << o.command << "\n" << usage;
        return 2;
    }
}

int main (int argc, char** argv)
{
    Options options;
    juce::String error;
    // Parsing happens before JUCE is initialised, so usage errors need no GUI setup.
    if (! parse (argc, argv, options, error))
    {
        std::cerr << "marvesta-host: " << error << "\n" << usage;
        return 2;
    }

    // Creates the MessageManager that pumpMessages() and windows rely on. It outlives run(),
    // inside which the host is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    return run (options);
}

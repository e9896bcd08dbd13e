#include "Options.hpp"

#include <CLI/CLI.hpp>

namespace app {

std::optional<Options> parseOptions(int argc, char** argv, int& code) {
    Options o;
    CLI::App cli{"Fuse Tag: a bomb-tag match and an obstacle run."};
    cli.add_flag("--headless", o.headless, "Run without window or audio, at 60 frames a second");
    cli.add_option("--scene", o.scene, "Start in this scene (by name) instead of build index 0");
    cli.add_option("--seconds", o.seconds, "Stop after this many seconds of unscaled time");
    cli.add_option("--frames", o.frames, "Stop after this many frames");
    cli.add_option("--seed", o.seed, "Seed of the random generator");
    cli.add_option("--prefs-dir", o.prefsDir, "Folder of the preference file");
    cli.add_option("--trace", o.trace, "Write every observable event to this JSON-lines file");
    cli.add_option("--input", o.input, "Headless: a JSON script of timed input actions");
    cli.add_flag("--autoplay", o.autoplay, "A bot plays through the same input a person uses");
    cli.add_option("--ads", o.ads, "Ad fill and outcome")
        ->check(CLI::IsMember({"ready", "none", "close-early", "fail"}));
    cli.add_option("--screenshot", o.screenshot, "Write a PNG of the frame at --at, then exit");
    cli.add_option("--at", o.at, "Game time in seconds of the screenshot");
    cli.add_option("--pref", o.prefs, "KEY=VALUE: preset a preference (repeatable)");
    cli.add_option("--pref-text", o.prefTexts, "KEY=VALUE: preset a text preference");
    cli.add_option("--set", o.sets, "PATH:TYPE.FIELD=JSON: override a component field");
    cli.add_option("--installed", o.installed, "Package the device reports as installed");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        code = cli.exit(e);
        return std::nullopt;
    }
    return o;
}

engine::ModuleOptions moduleOptions(const Options& o, bool window) {
    engine::ModuleOptions mo;
    mo.input.script = o.input;
    mo.render = {.window = window, .screenshot = o.screenshot, .screenshotAt = o.at};
    mo.audio.device = window;
    mo.ads.outcome = o.ads;
    return mo;
}

} // namespace app

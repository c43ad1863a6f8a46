// The test desktop's own extension. GNOME Shell 43 has no command line
// switch for unsafe mode, which the tests need for org.gnome.Shell.Eval
// (window lists, virtual input) and org.gnome.Shell.Screenshot. The shell
// also starts in the overview, which would cover the windows under test.
const Main = imports.ui.main;

function init() {
  let startup = 0;
  return {
    enable() {
      global.context.unsafe_mode = true;
      if (Main.layoutManager._startingUp)
        startup = Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
      else
        Main.overview.hide();
    },
    disable() {
      global.context.unsafe_mode = false;
      if (startup)
        Main.layoutManager.disconnect(startup);
      startup = 0;
    },
  };
}

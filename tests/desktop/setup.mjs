// The first screens of a fresh desktop window: the setup wizard it shows
// before anything else and the login form, walked as a person would.

export const byTestId = (id) => `document.querySelector('[data-testid="${id}"]')`;

/** The value of an environment setting the suite must give. */
export function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must be set`);
  return value;
}

/** Types into the login form as a user would (React sees ordinary input events) and presses "Accedi". */
export function submitLogin(control, email, password) {
  return control.eval(`
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    for (const [id, value] of [['email', ${JSON.stringify(email)}], ['password', ${JSON.stringify(password)}]]) {
      const input = document.getElementById(id);
      input.focus();
      setValue.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }
    const form = document.getElementById('email').closest('form');
    const button = [...form.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Accedi');
    if (!button) throw new Error('no "Accedi" button in the login form');
    button.click();`);
}

/**
 * Walks the setup wizard the desktop window shows before anything else on a
 * first start: Continue on every step, choosing the computer's Node.js on the
 * Node step (Continue stays disabled until a runtime is chosen and ready).
 * With `stopAtStep` (a step's test id) it stops once that step is shown.
 * Resolves with the screen it ended on.
 */
export async function passEnvironmentScreen(control, { stopAtStep } = {}) {
  const shown = await control.waitFor(
    `if (document.querySelector('#email')) return 'login';
     if (${byTestId("desktop-setup")}) return 'setup';
     if (${byTestId("current-account")}) return 'workspace';
     return null;`,
    "the login form or the environment screen",
    { timeoutMs: 30_000 },
  );
  if (shown !== "setup") return shown;
  const steps = [];
  for (let attempt = 0; attempt < 60; attempt += 1) {
    const step = await control.eval(`
      const wizard = ${byTestId("desktop-setup")};
      if (!wizard) return null;
      const current = wizard.querySelector('[aria-current="step"]')?.textContent ?? '';
      ${stopAtStep ? `if (${byTestId(stopAtStep)}) return { stopped: current };` : ""}
      const footer = [...wizard.querySelectorAll('footer button')];
      const next = footer[footer.length - 1];
      if (!next || next.disabled) {
        const system = ${byTestId("setup-step-node")}?.querySelectorAll('[role="radio"]')[1];
        if (system && system.getAttribute('aria-checked') !== 'true' && !system.disabled) system.click();
        return current + ' (waiting)';
      }
      next.click();
      return current;`);
    if (step === null) return `setup (${steps.join(" > ")})`;
    if (step.stopped !== undefined) return `setup at ${step.stopped} (${steps.join(" > ")})`;
    if (steps.at(-1) !== step) steps.push(step);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  throw new Error(`the setup wizard did not finish: ${steps.join(" > ")}`);
}

import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { isHttpUrl, takePlainLeftClick, useExternalLinkInterceptor } from "./externalLinks";
import { installMenuShellDouble } from "@/test/menuShellDouble";

function Interceptor() {
  useExternalLinkInterceptor();
  return (
    <>
      <a href="https://example.org/docs">
        <span data-testid="web">docs</span>
      </a>
      <a href="/kanban" data-testid="inside">
        board
      </a>
      <a href="mailto:a@example.org" data-testid="mail">
        mail
      </a>
    </>
  );
}

/** Whether the page claimed the click; the test environment never follows the link. */
function click(element: Element, init: MouseEventInit = {}): boolean {
  let claimed = false;
  const settle = (event: Event) => {
    claimed = event.defaultPrevented;
    event.preventDefault();
  };
  document.addEventListener("click", settle);
  element.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init }));
  document.removeEventListener("click", settle);
  return claimed;
}

describe("links", () => {
  it.each([
    ["https://example.org/a", true],
    ["http://127.0.0.1:8080", true],
    ["HTTPS://EXAMPLE.ORG", true],
    ["/kanban", false],
    ["mailto:a@example.org", false],
    ["javascript:alert(1)", false],
    ["plinthwick://app/index.html", false],
    ["not a url", false],
  ])("%s is a web address: %s", (text, expected) => {
    expect(isHttpUrl(text)).toBe(expected);
  });

  it("claims only plain primary clicks no one handled", () => {
    const plain = new MouseEvent("click", { cancelable: true, button: 0 });
    expect(takePlainLeftClick(plain)).toBe(true);
    expect(plain.defaultPrevented).toBe(true);
    expect(takePlainLeftClick(new MouseEvent("click", { cancelable: true, button: 1 }))).toBe(false);
    const handled = new MouseEvent("click", { cancelable: true, button: 0 });
    handled.preventDefault();
    expect(takePlainLeftClick(handled)).toBe(false);
  });

  it("opens web links in the system browser and leaves the page's own links alone", async () => {
    const shell = installMenuShellDouble();
    shell.handle("open_external_url", () => null);
    const view = render(<Interceptor />);

    expect(click(view.getByTestId("web"))).toBe(true);
    expect(click(view.getByTestId("web"), { button: 1 })).toBe(false);
    expect(click(view.getByTestId("inside"))).toBe(false);
    expect(click(view.getByTestId("mail"))).toBe(false);
    expect(shell.calls).toEqual([{ command: "open_external_url", args: { url: "https://example.org/docs" } }]);
  });

  it("does nothing in a plain browser", () => {
    const view = render(<Interceptor />);
    expect(click(view.getByTestId("web"))).toBe(false);
  });
});

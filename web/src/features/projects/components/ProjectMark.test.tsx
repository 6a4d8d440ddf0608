import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ProjectMark } from "./ProjectMark";

const signedUrl = vi.hoisted(() => vi.fn<(path: string) => Promise<string>>());
vi.mock("../api/projectLogo", () => ({ projectLogoUrl: signedUrl }));

const settle = () => act(() => Promise.resolve());

describe("project mark", () => {
  beforeEach(() => {
    signedUrl.mockReset();
  });

  it("shows the uploaded logo once its link is made, and the icon before", async () => {
    let resolve: (url: string) => void = () => undefined;
    signedUrl.mockReturnValue(new Promise((done) => (resolve = done)));
    const { container } = render(<ProjectMark icon="rocket" logoPath="p1/logo.png" />);
    expect(screen.queryByTestId("project-logo")).toBeNull();
    expect(container.querySelector("svg")).not.toBeNull();
    resolve("https://store.local/p1/logo.png?token=1");
    await settle();
    expect(screen.getByTestId("project-logo").getAttribute("src")).toBe("https://store.local/p1/logo.png?token=1");
    expect(signedUrl).toHaveBeenCalledWith("p1/logo.png");
  });

  it.each([
    ["no logo", null],
    ["a link that cannot be made", "p1/gone.png"],
  ])("falls back to the icon with %s", async (_case, logoPath) => {
    signedUrl.mockRejectedValue(new Error("no such object"));
    const { container } = render(<ProjectMark icon="code" logoPath={logoPath} />);
    await settle();
    expect(screen.queryByTestId("project-logo")).toBeNull();
    expect(container.querySelector("svg")).not.toBeNull();
  });

  it("asks again for a link that could not be made for a moment", async () => {
    vi.useFakeTimers();
    try {
      signedUrl.mockRejectedValueOnce(new Error("busy")).mockResolvedValue("https://store.local/p1/logo.png");
      render(<ProjectMark icon="code" logoPath="p1/logo.png" />);
      await settle();
      expect(screen.queryByTestId("project-logo")).toBeNull();
      await act(() => vi.advanceTimersByTimeAsync(1_000));
      expect(screen.getByTestId("project-logo").getAttribute("src")).toBe("https://store.local/p1/logo.png");
      expect(signedUrl).toHaveBeenCalledTimes(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it("falls back to the icon when the image does not load, and shows a replaced logo again", async () => {
    signedUrl.mockImplementation(async (path) => `https://store.local/${path}`);
    const { container, rerender } = render(<ProjectMark icon="code" logoPath="p1/broken.png" />);
    await settle();
    fireEvent.error(screen.getByTestId("project-logo"));
    expect(screen.queryByTestId("project-logo")).toBeNull();
    expect(container.querySelector("svg")).not.toBeNull();
    rerender(<ProjectMark icon="code" logoPath="p1/new.png" />);
    await settle();
    expect(screen.getByTestId("project-logo").getAttribute("src")).toBe("https://store.local/p1/new.png");
  });
});

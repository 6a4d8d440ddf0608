import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeAll, describe, expect, it } from "vitest";
import { askChoice, askConfirmation } from "./confirmation";
import { ConfirmDialogHost } from "./ConfirmDialogHost";

describe("confirmation dialog", () => {
  // The host loads the dialog's code once the page is drawn; a busy machine
  // needs longer to prepare it than a query waits for the dialog.
  beforeAll(() => import("./ConfirmDialog"), 60_000);

  it("rejects when no host is mounted", async () => {
    await expect(askConfirmation("Eliminare?")).rejects.toThrow("La finestra di conferma non è disponibile.");
  });

  it("shows the default texts and a destructive confirm button", async () => {
    render(<ConfirmDialogHost />);
    let answer!: Promise<boolean>;
    act(() => {
      answer = askConfirmation("Eliminare il progetto?\nNon si torna indietro.");
    });
    expect(await screen.findByText("Sei sicuro?")).toBeTruthy();
    const confirm = screen.getByRole("button", { name: "Continua" });
    expect(confirm.getAttribute("data-variant")).toBe("destructive");
    expect(screen.getByRole("button", { name: "Annulla" })).toBeTruthy();
    fireEvent.click(confirm);
    await expect(answer).resolves.toBe(true);
  });

  it("shows queued requests one after the other; Escape answers cancel, or dismiss with a dismiss label", async () => {
    render(<ConfirmDialogHost />);
    let first!: Promise<string>;
    let second!: Promise<string>;
    let third!: Promise<string>;
    act(() => {
      first = askChoice("Prima domanda");
      second = askChoice("Seconda domanda", { dismissLabel: "Più tardi", title: "Titolo mio", destructive: false });
      third = askChoice("Terza domanda");
    });
    expect(await screen.findByText("Prima domanda")).toBeTruthy();
    expect(screen.queryByText("Seconda domanda")).toBeNull();

    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    await expect(first).resolves.toBe("cancel");
    expect(await screen.findByText("Seconda domanda")).toBeTruthy();
    expect(screen.getByText("Titolo mio")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Continua" }).getAttribute("data-variant")).toBe("default");

    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    await expect(second).resolves.toBe("dismiss");
    expect(await screen.findByText("Terza domanda")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Annulla" }));
    await expect(third).resolves.toBe("cancel");
  });

  it("answers every waiting request when the host goes away", async () => {
    const view = render(<ConfirmDialogHost />);
    let first!: Promise<string>;
    let second!: Promise<string>;
    act(() => {
      first = askChoice("Uno");
      second = askChoice("Due", { dismissLabel: "Ignora" });
    });
    await screen.findByText("Uno");
    view.unmount();
    await expect(first).resolves.toBe("cancel");
    await expect(second).resolves.toBe("dismiss");
    await expect(askChoice("Tre")).rejects.toThrow();
  });

  it("draws a merge with its endpoints and accessible label", async () => {
    render(<ConfirmDialogHost />);
    act(() => {
      void askConfirmation("ignored", {
        merge: {
          source: { tasks: [{ id: "1", label: "T-12", title: "Login" }], branch: "task/t-12" },
          target: { tasks: [], branch: "main" },
        },
      });
    });
    expect(await screen.findByText("Confermi l’unione?")).toBeTruthy();
    await waitFor(() => expect(screen.getByRole("group", { name: "Unisci in main" })).toBeTruthy());
    expect(screen.getByText("T-12")).toBeTruthy();
  });
});

import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { PermissionsSetupStep } from "./PermissionsSetupStep";

describe("the permissions step", () => {
  it("shows what a device check met, translated, on its card", async () => {
    const shell = installFakeShell("main");
    shell.handle("media_permission_status", () => [2, 2, 4]);
    shell.handle("request_media_permission", () => 2);
    shell.handle("native_media_capture", (args) => {
      throw new Error(args.video ? "NotReadableError: busy" : "NotAllowedError");
    });
    render(<PermissionsSetupStep onBusy={() => undefined} onPermissions={() => undefined} />);

    const camera = await screen.findByTestId("permission-camera");
    fireEvent.click(within(camera).getByRole("button", { name: "Consenti videocamera" }));
    await waitFor(() =>
      expect(within(camera).getByRole("alert").textContent).toBe(
        "Microfono o videocamera non possono essere avviati. Verifica che non siano occupati da altre applicazioni e controlla le impostazioni del sistema.",
      ),
    );
    expect(camera.textContent).toContain("Da autorizzare");

    const microphone = screen.getByTestId("permission-microphone");
    fireEvent.click(within(microphone).getByRole("button", { name: "Consenti microfono" }));
    await waitFor(() => expect(microphone.textContent).toContain("Non autorizzato"));
    expect(within(microphone).getByRole("alert").textContent).toBe("Permesso di microfono o videocamera negato");
    expect(microphone.textContent).toContain(
      "Verifica i permessi nelle impostazioni di privacy del sistema, poi premi Ricontrolla.",
    );
  });
});

import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "@/platform/i18n/locale";
import { ProjectAppearanceField } from "./ProjectAppearanceField";
import { ProjectDescriptionField } from "./ProjectDescriptionField";

function OwnedDescription({ initial }: { initial: string }) {
  const [value, setValue] = useState(initial);
  return <ProjectDescriptionField value={value} canEdit onChange={setValue} />;
}

/** A file that reports the given size, without allocating it. */
const sized = (file: File, size: number) => Object.defineProperty(file, "size", { value: size });

const inItalian = (node: React.ReactNode) => render(<LocaleProvider initialLocale="it">{node}</LocaleProvider>);

describe("project settings fields", () => {
  it("counts the description's characters as the owner types, and shows others the text or its absence", () => {
    const { unmount } = inItalian(<OwnedDescription initial="Tetto" />);
    expect(screen.getByText("5/2000")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Descrizione"), { target: { value: "Tetto e facciata" } });
    expect(screen.getByText("16/2000")).toBeTruthy();
    unmount();
    inItalian(<ProjectDescriptionField value="  " canEdit={false} onChange={vi.fn()} />);
    expect(screen.getByText("Nessuna descrizione disponibile.")).toBeTruthy();
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("refuses a logo over 5 MiB or of another type, and takes a PNG", () => {
    const onFile = vi.fn();
    const { container } = inItalian(
      <ProjectAppearanceField
        name="Officina"
        icon="folder"
        logoPath={null}
        file={null}
        disabled={false}
        onIcon={vi.fn()}
        onFile={onFile}
      />,
    );
    const input = container.querySelector<HTMLInputElement>('input[type="file"]')!;
    const choose = (file: File) => fireEvent.change(input, { target: { files: [file] } });
    choose(sized(new File(["x"], "grande.png", { type: "image/png" }), 5 * 1024 * 1024 + 1));
    choose(new File(["<svg/>"], "logo.svg", { type: "image/svg+xml" }));
    expect(screen.getByRole("alert").textContent).toBe("Scegli un’immagine PNG, JPG o WebP di massimo 5 MB.");
    expect(onFile).not.toHaveBeenCalled();
    const png = sized(new File(["x"], "logo.png", { type: "image/png" }), 5 * 1024 * 1024);
    choose(png);
    expect(onFile).toHaveBeenCalledWith(png);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

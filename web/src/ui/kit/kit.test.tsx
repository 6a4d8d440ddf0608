import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { Button } from "./Button";
import { OptionSelect } from "./OptionSelect";
import { Switch } from "./fields";

describe("UI kit", () => {
  it("merges class values, the later utility winning", () => {
    expect(mergeClassNames("px-2 py-1", ["text-sm", { "px-4": true, hidden: false }], null, "py-3")).toBe(
      "text-sm px-4 py-3",
    );
  });

  it("marks buttons with their slot and variant, and lets a given class win", () => {
    render(
      <Button variant="outline" className="h-12">
        Vai
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Vai" });
    expect(button.dataset.slot).toBe("button");
    expect(button.dataset.variant).toBe("outline");
    expect(button.className).toContain("h-12");
    expect(button.className).not.toContain("h-10");
  });

  it("keeps a switch click from reaching its parents", () => {
    const parent = vi.fn();
    render(
      <div onClick={parent}>
        <Switch aria-label="Attivo" />
      </div>,
    );
    fireEvent.click(screen.getByRole("switch", { name: "Attivo" }));
    expect(parent).not.toHaveBeenCalled();
  });

  it("shows the placeholder for a value that is not an option, and the label of the empty-text option", () => {
    const options = [
      { value: "", label: "Nessuno" },
      { value: "a", label: "Alfa" },
    ];
    const { rerender } = render(
      <OptionSelect
        aria-label="Scelta"
        value="zzz"
        options={options}
        placeholder="Scegli…"
        onValueChange={() => undefined}
      />,
    );
    expect(screen.getByRole("combobox", { name: "Scelta" }).textContent).toContain("Scegli…");
    rerender(
      <OptionSelect
        aria-label="Scelta"
        value=""
        options={options}
        placeholder="Scegli…"
        onValueChange={() => undefined}
      />,
    );
    expect(screen.getByRole("combobox", { name: "Scelta" }).textContent).toContain("Nessuno");
  });

  it("hands on the chosen value without its prefix", async () => {
    const chosen = vi.fn();
    render(
      <OptionSelect
        aria-label="Scelta"
        value="a"
        options={[
          { value: "a", label: "Alfa" },
          { value: "", label: "Nessuno" },
        ]}
        onValueChange={chosen}
      />,
    );
    const trigger = screen.getByRole("combobox", { name: "Scelta" });
    fireEvent.pointerDown(trigger, { button: 0, ctrlKey: false, pointerType: "mouse" });
    fireEvent.keyDown(trigger, { key: "Enter" });
    fireEvent.click(await screen.findByRole("option", { name: "Nessuno" }));
    expect(chosen).toHaveBeenCalledWith("");
  });
});

import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { AgentCatalog } from "@/features/agents";
import { ModelFields } from "./ModelFields";

const catalog: AgentCatalog = {
  available: true,
  providers: [
    {
      id: "codex",
      name: "Codex",
      authenticated: true,
      auth: {},
      models: [{ id: "gpt-5", name: "GPT-5", providerId: "codex" }],
    },
  ],
};

describe("model fields", () => {
  it("are typed in without a catalogue and chosen from one that offers providers", () => {
    const value = { provider: "codex", model: "gpt-5" };
    const { rerender } = render(<ModelFields catalog={null} value={value} hintKey="x" onChange={() => undefined} />);
    expect((screen.getByLabelText("Modello") as HTMLInputElement).value).toBe("gpt-5");
    rerender(
      <ModelFields catalog={{ ...catalog, available: false }} value={value} hintKey="x" onChange={() => undefined} />,
    );
    expect(screen.queryByRole("combobox")).toBeNull();

    rerender(<ModelFields catalog={catalog} value={value} hintKey="x" onChange={() => undefined} />);
    expect(screen.getByRole("combobox", { name: "Modello" }).textContent).toContain("GPT-5");
    // a model the catalogue does not list stays shown under its own name
    rerender(
      <ModelFields
        catalog={catalog}
        value={{ provider: "codex", model: "o9" }}
        hintKey="x"
        onChange={() => undefined}
      />,
    );
    expect(screen.getByRole("combobox", { name: "Modello" }).textContent).toContain("o9");
  });
});

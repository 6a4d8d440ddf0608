import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { RemoteRunnerSelect } from "./RemoteRunnerSelect";

describe("the remote runner choice", () => {
  it("offers the user's computers and tells the choice", () => {
    const onSelect = vi.fn();
    const runners = [
      { id: "r1", label: "Portatile" },
      { id: "r2", label: "Studio" },
    ];
    render(<RemoteRunnerSelect runners={runners} loading={false} runnerId={null} onSelect={onSelect} />);
    const select = screen.getByLabelText("Il mio computer");
    expect([...select.querySelectorAll("option")].map((option) => option.textContent)).toEqual([
      "Seleziona un computer",
      "Portatile",
      "Studio",
    ]);
    fireEvent.change(select, { target: { value: "r2" } });
    expect(onSelect).toHaveBeenCalledWith("r2");
  });

  it("without computers says where to open the project", () => {
    render(<RemoteRunnerSelect runners={[]} loading={false} runnerId={null} onSelect={() => undefined} />);
    expect(
      screen.getByText("Apri Plinthwick Office sul tuo computer con la cartella del progetto configurata."),
    ).toBeTruthy();
  });
});

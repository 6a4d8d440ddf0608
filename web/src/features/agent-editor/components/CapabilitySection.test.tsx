import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import type { CapabilityProfile, QualityReviewSetting } from "@/features/agents";
import { BALANCED_PROFILE } from "../model/capabilityPresets";
import { CapabilitySection } from "./CapabilitySection";

function Harness({
  initial,
  provider = "openai",
  model = "gpt-4.1",
  onQuality = () => undefined,
}: {
  initial: CapabilityProfile | null;
  provider?: string;
  model?: string;
  onQuality?: (setting: QualityReviewSetting) => void;
}) {
  const [profile, setProfile] = useState(initial);
  const [quality, setQuality] = useState<QualityReviewSetting>(null);
  return (
    <CapabilitySection
      profile={profile}
      onProfile={setProfile}
      qualityReview={quality}
      onQualityReview={(setting) => {
        onQuality(setting);
        setQuality(setting);
      }}
      provider={provider}
      model={model}
    />
  );
}

const confirmText = "Chiede conferma prima di azioni importanti.";

describe("capability section", () => {
  it("asks for confirmation below autonomy 34 and reads each slider out with its level", () => {
    render(<Harness initial={{ ...BALANCED_PROFILE, autonomy: 34 }} />);
    expect(screen.queryByText(confirmText)).toBeNull();
    const autonomy = screen.getByLabelText("Autonomia");
    expect(autonomy.getAttribute("aria-valuetext")).toBe("34/100 — Equilibrata");
    fireEvent.change(autonomy, { target: { value: "33" } });
    expect(screen.getByText(confirmText)).toBeTruthy();
    expect(autonomy.getAttribute("aria-valuetext")).toBe("33/100 — Chiede spesso");
  });

  it("offers speed only for models with a fast mode", () => {
    const { unmount } = render(<Harness initial={BALANCED_PROFILE} provider="claude-code" model="claude-opus-4" />);
    expect(screen.queryByText("Imposta velocità")).toBeNull();
    unmount();
    render(<Harness initial={BALANCED_PROFILE} provider="claude-code" model="claude-opus-4-8" />);
    fireEvent.click(screen.getByText("Imposta velocità"));
    expect(screen.getByLabelText("Modalità veloce").getAttribute("aria-valuetext")).toBe("0/1 — Spenta");
    fireEvent.click(screen.getByText("Rimuovi velocità"));
    expect(screen.getByText("Imposta velocità")).toBeTruthy();
  });

  it("removes the profile, and starts the quality review at one correction", () => {
    const quality = vi.fn();
    render(<Harness initial={BALANCED_PROFILE} onQuality={quality} />);
    fireEvent.click(screen.getByText("Rimuovi profilo"));
    expect(screen.getByText(/^Nessun profilo/)).toBeTruthy();
    fireEvent.click(screen.getByLabelText("Controllo qualità"));
    expect(quality).toHaveBeenLastCalledWith({ maxCorrections: 1 });
    expect((screen.getByLabelText("Una correzione") as HTMLInputElement).checked).toBe(true);
  });
});

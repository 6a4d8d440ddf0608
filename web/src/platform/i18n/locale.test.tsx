import { act, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { LocaleProvider, useLocale } from "./locale";
import { getCurrentLocale, translate } from "./translator";

function Probe() {
  const { locale, setLocale, t } = useLocale();
  return (
    <button type="button" onClick={() => setLocale("es")}>
      {locale}:{t("common.save")}:{translate("common.cancel")}
    </button>
  );
}

describe("LocaleProvider", () => {
  it("follows the signed-in profile's language over the stored one and stores it", () => {
    window.localStorage.setItem("plinthwick.locale", "it");
    const { rerender } = render(
      <LocaleProvider>
        <Probe />
      </LocaleProvider>,
    );
    expect(screen.getByRole("button").textContent).toBe("it:Salva:Annulla");
    rerender(
      <LocaleProvider profileLocale="fr">
        <Probe />
      </LocaleProvider>,
    );
    expect(screen.getByRole("button").textContent).toBe("fr:Enregistrer:Annuler");
    expect(window.localStorage.getItem("plinthwick.locale")).toBe("fr");
    expect(document.documentElement.lang).toBe("fr");
  });

  it("switches at once on a choice, stores it and reports it", () => {
    const changed = vi.fn();
    render(
      <LocaleProvider initialLocale="en" onLocaleChange={changed}>
        <Probe />
      </LocaleProvider>,
    );
    act(() => screen.getByRole("button").click());
    expect(screen.getByRole("button").textContent).toBe("es:Guardar:Cancelar");
    expect(getCurrentLocale()).toBe("es");
    expect(window.localStorage.getItem("plinthwick.locale")).toBe("es");
    expect(changed).toHaveBeenCalledWith("es");
  });
});

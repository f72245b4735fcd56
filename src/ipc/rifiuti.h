// Refusals the interface says in its own language.
//
// Owns: the refusals of a statement's date (their Italian words and their dictionary keys) and
// `rifiuto_noto`, which finds the key and the arguments of such a refusal, or of a refusal of a
// field's rule (ipc/regole_campi.h, made from its Italian dictionary text), in the message that
// reaches the page.
// Guarantees: (1) every refusal made here is recognised by `rifiuto_noto` in the message that
// `map_app_error` makes of it, with the key and the arguments it was made with (dates as ISO
// days, so the interface writes them its own way); (2) any other message is recognised as none,
// and the interface then shows the program's words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"

// A refusal the interface can word: the dictionary key of its text and the values of the
// text's placeholders "{0}", "{1}"… in order.
struct RifiutoNoto {
    std::string chiave;
    std::vector<std::string> argomenti;
};

// "data non valida: «TEXT»" (key "sal.err.dataNonValida", argument TEXT): `testo` is no calendar
// day. A text longer than 40 bytes is quoted cut, with "…".
AppError rifiuto_data_non_valida(std::string_view testo);

// "la data DD/MM/YYYY viene prima di quella dello stato di avanzamento n. N (DD/MM/YYYY)" (key
// "sal.err.primaDelPrecedente", arguments the date, N and the other date); `data` and `altra`
// are ISO days.
AppError rifiuto_data_prima(std::string_view data, std::int64_t numero, std::string_view altra);

// The same with "viene dopo quella" (key "sal.err.dopoIlSuccessivo").
AppError rifiuto_data_dopo(std::string_view data, std::int64_t numero, std::string_view altra);

// The refusals that keep what was issued as issued. Each is its Italian dictionary text, a date
// written DD/MM/YYYY (the interface receives it as an ISO day):
// "sal.err.certificato" (statement N, the certificate's file, the day it was recorded): the
// statement's quantities and flags, frozen by a payment certificate in the register;
AppError rifiuto_sal_certificato(std::int64_t numero, std::string_view file,
                                 std::string_view giorno_iso);
// "sal.err.nonUltimo" (statement N, the statement after it): only the last one goes;
AppError rifiuto_sal_non_ultimo(std::int64_t numero, std::int64_t successivo);
// "sal.err.sottoIlPrecedente" (the previous statement's number, the row's code or description):
// a new statement would start below the one before;
AppError rifiuto_sal_sotto(std::int64_t precedente, std::string_view riga);
// "comp.err.rigaContabilizzata" (the row's code or description, the statement): a bill row
// whose work a statement has certified stays in the bill.
AppError rifiuto_riga_contabilizzata(std::string_view riga, std::int64_t numero);
// "prog.err.certificatoEmesso" (the certificate's file, the day it was recorded): the project's
// advance and retention percentages and its PNRR funding, which an issued payment certificate
// applied and every later statement repeats.
AppError rifiuto_progetto_certificato(std::string_view file, std::string_view giorno_iso);
// "lib.err.certificata" (the line's day, statement N, the certificate's file, its day, the
// statement's day): a line of the measurements book that an issued certificate's statement
// booked, changed or deleted;
AppError rifiuto_libretto_certificato(std::string_view data, std::int64_t numero,
                                      std::string_view file, std::string_view giorno_iso,
                                      std::string_view data_sal);
// "lib.err.dataCertificata" (the same arguments): a new line, or a line moved, to a day an issued
// certificate's statement already accounted;
AppError rifiuto_libretto_data_certificata(std::string_view data, std::int64_t numero,
                                           std::string_view file, std::string_view giorno_iso,
                                           std::string_view data_sal);
// "lib.err.salDalLibretto" (the row, the number of lines): a statement row's quantity that the
// measurements book gives;
AppError rifiuto_sal_dal_libretto(std::string_view riga, std::int64_t righe);
// "sal.err.dataCertificata" (statement N, the certificate's file, its day): the date of a
// statement an issued certificate printed;
AppError rifiuto_data_certificata(std::int64_t numero, std::string_view file,
                                  std::string_view giorno_iso);
// "comp.err.certificato" (the certificate's statement N, file, day): the bill's lump-sum
// switch and the bill itself, whose issued statements would be priced or gone otherwise;
AppError rifiuto_computo_certificato(std::int64_t numero, std::string_view file,
                                     std::string_view giorno_iso);
// "sub.err.certificato" (the certificate's statement N, file, day): a subcontract, or a share
// of a row, that an issued certificate lists among the subcontractors' shares.
AppError rifiuto_subappalto_certificato(std::int64_t numero, std::string_view file,
                                        std::string_view giorno_iso);
// "comp.err.rigaRibassata" (the certificate's statement N, file, day): a bill row's safety flag
// or labour share, which an issued certificate kept out of the tender discount.
AppError rifiuto_riga_ribassata(std::int64_t numero, std::string_view file,
                                std::string_view giorno_iso);
// A certificate a refusal names: its file, the ISO day it was issued and how many times it was
// registered again after (its reprints).
struct CertificatoInElenco {
    std::string file;
    std::string giorno_iso;
    std::int64_t ristampe = 0;
};

// "prog.err.eliminaEmessi" (the certificates, each "«file» (DD/MM/YYYY)" or "«file»
// (DD/MM/YYYY, N ristampe)", joined by ", " as `elenco_citato` lists them, within 200 bytes): a
// project holding issued certificates goes only when the deletion is confirmed.
AppError rifiuto_progetto_con_emessi(const std::vector<CertificatoInElenco>& certificati);

// "comp.err.varianteAltroProgetto" (the bill's title): a perizia di variante is made from a bill
// of the same project;
AppError rifiuto_variante_altro_progetto(std::string_view titolo);
// "comp.err.varianteAvviata" (the existing variant's title, its first statement): the bill's
// accounts already went on in a variant, from which a new one is made;
AppError rifiuto_variante_avviata(std::string_view titolo, std::int64_t numero);
// "comp.err.varianteEsistente" (the existing variant's title): a bill has one line of variants,
// and the next variant is made from its latest;
AppError rifiuto_variante_esistente(std::string_view titolo);
// "sal.err.eliminaEmesso" (statement N, the certificate's file, its day): a statement whose
// certificate is issued goes only when the deletion is confirmed, and its certificate, its
// payment and its number stay;
AppError rifiuto_sal_emesso_da_confermare(std::int64_t numero, std::string_view file,
                                          std::string_view giorno_iso);
// "sal.err.contrattoVariato" (the variant's title, its first statement): the contract bill takes
// no statement once its variant holds one;
AppError rifiuto_sal_contratto_variato(std::string_view titolo, std::int64_t numero);
// "sal.err.primoConEmessi" (the issued certificates of the project's other bills, as one text):
// a bill starting at "SAL n. 1" asks before it does.
AppError rifiuto_primo_sal_emessi(std::string_view elenco);

// A day-work list, or an item of it, booked by a statement whose certificate is issued.
AppError rifiuto_economia_certificata(std::int64_t numero, std::string_view file,
                                      std::string_view giorno_iso);

// A statement asked of a bill outside the project's contract, naming the contract's bills.
AppError rifiuto_sal_fuori_contratto(std::string_view titolo, std::string_view contratto);

// A bill that holds statements taken out of the contract.
AppError rifiuto_contratto_con_sal(std::string_view titolo);

// The key and arguments of `messaggio` when it is one of the refusals above, of the fields'
// rules, or a refusal of a target inside the program's own folders (`rifiuto_destinazione`), as
// the page receives it ("errore: " and the text); none otherwise.
std::optional<RifiutoNoto> rifiuto_noto(std::string_view messaggio);

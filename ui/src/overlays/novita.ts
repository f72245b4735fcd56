// The program's release notes, newest first. The latest releases are written in every interface
// language; older ones only in Italian, which every language falls back to.

export interface VoceNovita {
  titolo: string;
  punti: string[];
}

export interface Rilascio {
  versione: string;
  tr: { it: VoceNovita } & Partial<Record<string, VoceNovita>>;
}

export const NOVITA: readonly Rilascio[] = [
  {
    versione: '1.1.3',
    tr: {
      it: {
        titolo: 'Un’interfaccia più ordinata',
        punti: [
          'Nuova barra di navigazione: le schede del progetto seguono le sezioni che scegli nelle Preferenze.',
          'I ruoli professionali accendono da soli le sezioni che servono al tuo lavoro.',
          'Progetto di esempio completo, da creare con un clic per provare il programma.',
          'Il programma si può usare anche dal browser, sul tuo computer, con il comando --serve.',
        ],
      },
      en: {
        titolo: 'A tidier interface',
        punti: [
          'New navigation bar: the project tabs follow the sections you choose in Preferences.',
          'Professional roles switch on the sections your work needs by themselves.',
          'A complete sample project, created with one click, to try the program.',
          'The program can also be used from a browser on your own computer with the --serve option.',
        ],
      },
      fr: {
        titolo: 'Une interface plus ordonnée',
        punti: [
          'Nouvelle barre de navigation : les onglets du projet suivent les sections choisies dans les Préférences.',
          'Les rôles professionnels activent eux-mêmes les sections utiles à votre travail.',
          'Un projet d’exemple complet, créé en un clic, pour essayer le programme.',
          'Le programme peut aussi être utilisé depuis un navigateur sur votre ordinateur avec l’option --serve.',
        ],
      },
      de: {
        titolo: 'Eine aufgeräumtere Oberfläche',
        punti: [
          'Neue Navigationsleiste: Die Projektreiter folgen den in den Einstellungen gewählten Bereichen.',
          'Berufliche Rollen schalten die Bereiche, die Ihre Arbeit braucht, selbst ein.',
          'Ein vollständiges Beispielprojekt, mit einem Klick erstellt, zum Ausprobieren.',
          'Das Programm lässt sich mit der Option --serve auch im Browser auf Ihrem Rechner verwenden.',
        ],
      },
      sl: {
        titolo: 'Preglednejši vmesnik',
        punti: [
          'Nova navigacijska vrstica: zavihki projekta sledijo razdelkom, izbranim v Nastavitvah.',
          'Poklicne vloge same vklopijo razdelke, ki jih potrebuje vaše delo.',
          'Popoln vzorčni projekt, ustvarjen z enim klikom, za preizkus programa.',
          'Program lahko uporabljate tudi v brskalniku na svojem računalniku z možnostjo --serve.',
        ],
      },
    },
  },
  {
    versione: '1.1.0',
    tr: {
      it: {
        titolo: 'Copie di sicurezza e aggiornamenti',
        punti: [
          'Copia di sicurezza automatica dell’archivio una volta al giorno, all’avvio.',
          'Il programma controlla da solo se c’è una versione nuova e la installa quando vuoi tu.',
          'Interfaccia disponibile in italiano, inglese, francese, tedesco e sloveno.',
        ],
      },
    },
  },
  {
    versione: '1.0.0',
    tr: {
      it: {
        titolo: 'Prima versione',
        punti: [
          'Progetti, computi metrici estimativi e quadro economico.',
          'Prezzari regionali e prezzario personale, con ricerca per codice e descrizione.',
          'Stampa dei documenti in PDF, DOCX e XLSX.',
        ],
      },
    },
  },
];

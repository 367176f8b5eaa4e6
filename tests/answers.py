"""How each program words what it writes, written once: its prompt and each
form of its answer, with the numbers given as the program prints them
("30000.00"). Every test builds the bytes it expects from these; each class
is only a name for one program's words."""


class tax_sentence:
    prompt = "Wie hoch ist ihr zu versteuernder Einkommen? \n"
    invalid = "Ungültiger Eintrag. \n"

    def sentence(gross, tax, rest):
        return (f"Bei einem Bruttoeinkommen von {gross} € muss man {tax} € versteuern "
                f"und somit bleibt vom Gehalt {rest} € übrig. \n")


class tax_single:
    prompt = "Bitte geben sie ihr Bruttoeinkommen ein:\n"

    def equal(amount):
        """An amount that is not taxed: gross and net are the same."""
        return (f"Ihr Bruttoeinkommen und ihr sind  Nettoeinkommen sind gleich : {amount}€, "
                "Ihr Steuerbetrag ist 0€ \n")

    def taxed(net, tax, gross):
        return (f"Ihr Nettoeinkommen: {net}€, Ihr Steuerbetrag: {tax}€, "
                f"Ihr Bruttoeinkommen: {gross}€.\n ")


class tax_lines:
    prompt = "Bitte gebe Ihr Bruttoeinkommen ein:\n"

    def untaxed(amount):
        return f"Brutto = {amount}\nSteuerbetrag= 0\nNetto= {amount}\n"

    def taxed(gross, tax, net):
        return f"Brutto={gross}\nSteuerbetrag={tax}\nNetto={net}\n"


class group_prompt:
    prompt = "Hallo, was ist deine Tutoriumsnummer? "

    def answer(group):
        return f"Sie sind im Tutorium Nr. {group}."


class count_by_ten:
    def line(a, weiter):
        return f"a: {a} , weiter: {weiter}\n"


class hello_loops:
    greeting = "Hello Loop!\n"

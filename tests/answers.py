"""How each program words what it writes, written once: its prompt and each
form of its answer, with the numbers given as the program prints them
("30000.00"). Every test builds the bytes it expects from these, and the
scripts take each prompt from here; each class is only a name for one
program's words. A form knows the line it is written on, which a failing
case names."""
import sys


class Said(str):
    """Words of a program, and `where` they are kept in this file."""
    where = None


class Words:
    """A form of an answer, {} for each number in it."""

    def __init__(self, text):
        self.text = text
        self.where = f"tests/answers.py:{sys._getframe(1).f_lineno}"

    def __call__(self, *numbers):
        said = Said(self.text.format(*numbers))
        said.where = self.where
        return said


class tax_sentence:
    prompt = Words("Wie hoch ist ihr zu versteuernder Einkommen? \n")()
    invalid = Words("Ungültiger Eintrag. \n")()
    sentence = Words("Bei einem Bruttoeinkommen von {} € muss man {} € versteuern "
                     "und somit bleibt vom Gehalt {} € übrig. \n")


class tax_single:
    prompt = Words("Bitte geben sie ihr Bruttoeinkommen ein:\n")()
    # An amount that is not taxed: gross and net are the same.
    equal = Words("Ihr Bruttoeinkommen und ihr sind  Nettoeinkommen sind gleich : {}€, "
                  "Ihr Steuerbetrag ist 0€ \n")
    taxed = Words("Ihr Nettoeinkommen: {}€, Ihr Steuerbetrag: {}€, Ihr Bruttoeinkommen: {}€.\n ")


class tax_lines:
    prompt = Words("Bitte gebe Ihr Bruttoeinkommen ein:\n")()
    untaxed = Words("Brutto = {0}\nSteuerbetrag= 0\nNetto= {0}\n")
    taxed = Words("Brutto={}\nSteuerbetrag={}\nNetto={}\n")


class group_prompt:
    prompt = Words("Hallo, was ist deine Tutoriumsnummer? ")()
    answer = Words("Sie sind im Tutorium Nr. {}.")


class count_by_ten:
    line = Words("a: {} , weiter: {}\n")


class hello_loops:
    greeting = Words("Hello Loop!\n")()

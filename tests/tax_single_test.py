"""tax-single's own rows: every byte it writes after its prompt, at each zone
limit and where a change of its arithmetic or of its precision would show."""
import unittest

import answers
from harness import ProgramTest, row

equal = answers.tax_single.equal
taxed = answers.tax_single.taxed

# Zone 1 and everything below it say that gross and net are equal; negative
# amounts are rows of every calculator (calculators_test.py).
EQUAL_AMOUNTS = [
    row("zone1_5000", "5000\n", equal("5000.000000")),
    row("zone1_upper_9168", "9168\n", equal("9168.000000")),
    # The floats next to the limit, 2^-10 apart there.
    row("nearest_float_below_9168", "9167.9990234375\n", equal("9167.999023")),
    row("zero", "0\n", equal("0.000000")),
]

# tax-single tests each amount against upper limits only, each inclusive: a
# zone at its upper limit and just above it. Zone 4's test is against 265327,
# zone 5's first whole euro, where both formulas give the same tax.
ZONES = [
    row("zone2_above_9168", "9168.5\n", taxed("9168.500000", "0", "9168.500000")),
    row("nearest_float_above_9168", "9168.0009765625\n", taxed("9168.000977", "0", "9168.000977")),
    row("zone2_upper_14254", "14254\n", taxed("13289.000000", "965", "14254.000000")),
    row("zone3_lower_14255", "14255\n", taxed("13290.000000", "965", "14255.000000")),
    row("zone3_30000", "30000\n", taxed("24725.000000", "5275", "30000.000000")),
    # Zone 4's formula gives 14721 here, zone 3's 14722.
    row("zone3_below_55960", "55959.2\n", taxed("41237.199219", "14722", "55959.199219")),
    row("zone3_upper_55960", "55960\n", taxed("41238.000000", "14722", "55960.000000")),
    row("zone4_lower_55961", "55961\n", taxed("41239.000000", "14722", "55961.000000")),
    row("zone4_55995", "55995\n", taxed("41258.000000", "14737", "55995.000000")),
    row("zone4_265326", "265326\n", taxed("162670.000000", "102656", "265326.000000")),
    row("zone4_upper_265327", "265327\n", taxed("162671.000000", "102656", "265327.000000")),
    row("zone5_265327_5", "265327.5\n", taxed("162671.500000", "102656", "265327.500000")),
]

# The amount is the float nearest the text, and net is taken in single
# precision: 100000.37 is held as 100000.3671875.
SINGLE_PRECISION = [
    row("amount_as_float", "100000.37\n", taxed("66781.367188", "33219", "100000.367188")),
    # Just above the midpoint between two floats: rounded by way of a
    # double it would fall to 10000 exactly.
    row("text_rounded_straight_to_float", "10000.000488281250000000001\n", taxed("9877.000977", "123", "10000.000977")),
    row("largest_answered", "4772222464\n", taxed("2624739072.000000", "2147483417", "4772222464.000000")),
]

# Each row fails if one piece of the arithmetic changes: an anchor (the
# upper limit before the zone), a coefficient by one unit in its last
# written digit, up or down, or the single precision of a distance, of the
# tax as single or of the net. Distances below 2^25 and the net below 2^24
# are exact in single precision, so only amounts beyond show their precision.
ARITHMETIC = [
    row("zone2_anchor_9168", "13036\n", taxed("12348.000000", "688", "13036.000000")),
    row("zone2_quadratic_up", "12277\n", taxed("11748.000000", "529", "12277.000000")),
    row("zone2_quadratic_down", "9803.97\n", taxed("9710.969727", "93", "9803.969727")),
    row("zone3_anchor_14254", "34862\n", taxed("28039.000000", "6823", "34862.000000")),
    row("zone3_quadratic_up", "53350\n", taxed("39710.000000", "13640", "53350.000000")),
    row("zone3_quadratic_down", "34785\n", taxed("27987.000000", "6798", "34785.000000")),
    row("zone3_base_up", "18460\n", taxed("16449.000000", "2011", "18460.000000")),
    row("zone3_base_down", "39532.22\n", taxed("31126.218750", "8406", "39532.218750")),
    row("zone4_anchor_55960", "226024\n", taxed("139875.000000", "86149", "226024.000000")),
    row("zone4_tax_at_anchor_up", "132214\n", taxed("85466.000000", "46748", "132214.000000")),
    row("zone4_tax_at_anchor_down", "96876\n", taxed("64969.000000", "31907", "96876.000000")),
    row("zone5_anchor_265326", "3223284\n", taxed("1789547.000000", "1433737", "3223284.000000")),
    row("zone5_tax_at_anchor_up", "3056781.54\n", taxed("1697971.500000", "1358810", "3056781.500000")),
    row("zone5_tax_at_anchor_down", "2867483.74\n", taxed("1593856.750000", "1273627", "2867483.750000")),
    row("zone5_distance_in_single", "54099080\n", taxed("29771236.000000", "24327844", "54099080.000000")),
    row("net_in_single", "32000000\n", taxed("17616740.000000", "14383259", "32000000.000000")),
    # Whole taxes to the last bit, where zone 4's rate or its tax at the
    # anchor lowered in its last bit moves the cut. No float amount shows a
    # change of the last bit elsewhere: a float's steps are wider.
    row("zone4_rate_bit_down", "97895\n", taxed("65560.000000", "32335", "97895.000000")),
    row("zone4_tax_at_anchor_bit_down", "89645\n", taxed("60775.000000", "28870", "89645.000000")),
    row("tax_as_single_before_net", "267468393\n", taxed("147124352.000000", "120344038", "267468400.000000")),
]


class tax_single(ProgramTest):
    program = "tax-single"

    def test_equal_amounts(self):
        self.check_rows(EQUAL_AMOUNTS)

    def test_zones(self):
        self.check_rows(ZONES)

    def test_single_precision(self):
        self.check_rows(SINGLE_PRECISION)

    def test_arithmetic(self):
        self.check_rows(ARITHMETIC)


if __name__ == "__main__":
    unittest.main()

"""tax-sentence's own rows: every byte it writes after its prompt, at each
zone limit and where a change of its arithmetic would show."""
import unittest

import answers
from harness import ProgramTest, row

sentence = answers.tax_sentence.sentence
invalid = answers.tax_sentence.invalid

# Each zone at both of its whole-euro limits and inside.
ZONES = [
    # Any amount above 0 gets its sentence, also below one euro.
    row("zone1_one_cent", "0.01\n", sentence("0.01", "0.00", "0.01")),
    # The smallest positive amounts, below what "%.2f" shows.
    row("zone1_smallest_double", "5e-324\n", sentence("0.00", "0.00", "0.00")),
    row("zone1_half_cent", "0.005\n", sentence("0.01", "0.00", "0.01")),
    row("zone1_half_euro", "0.5\n", sentence("0.50", "0.00", "0.50")),
    row("zone1_one_euro", "1\n", sentence("1.00", "0.00", "1.00")),
    row("zone1_cents", "5000.5\n", sentence("5000.50", "0.00", "5000.50")),
    row("zone1_upper_9168", "9168\n", sentence("9168.00", "0.00", "9168.00")),
    row("zone2_lower_9169", "9169\n", sentence("9169.00", "0.00", "9169.00")),
    row("zone2_10000", "10000\n", sentence("10000.00", "123.00", "9877.00")),
    row("zone2_upper_14254", "14254\n", sentence("14254.00", "965.00", "13289.00")),
    row("zone3_lower_14255", "14255\n", sentence("14255.00", "965.00", "13290.00")),
    row("zone3_upper_55960", "55960\n", sentence("55960.00", "14722.00", "41238.00")),
    row("zone4_lower_55961", "55961\n", sentence("55961.00", "14722.00", "41239.00")),
    row("zone4_55995", "55995\n", sentence("55995.00", "14736.00", "41259.00")),
    # Where the exact tax is a whole number, the least change of zone 4's
    # rate or deduction moves the cut.
    row("zone4_whole_tax_59945", "59945\n", sentence("59945.00", "16396.00", "43549.00")),
    row("zone4_whole_tax_100045", "100045\n", sentence("100045.00", "33238.00", "66807.00")),
    row("zone4_upper_265326", "265326\n", sentence("265326.00", "102656.00", "162670.00")),
    row("zone5_lower_265327", "265327\n", sentence("265327.00", "102656.00", "162671.00")),
    row("zone5_1000000", "1000000\n", sentence("1000000.00", "433259.00", "566741.00")),
    # The highest tax that has a whole-euro value in 32 bits.
    row("zone5_largest_32_bit_tax", "4772223085\n", sentence("4772223085.00", "2147483647.00", "2624739438.00")),
]

# Each row fails if one piece of a formula changes: the precision of y or z
# (double), an anchor (the upper limit before the zone, not its lower
# limit), or a coefficient by one unit in its last written digit, up or down.
# The taxes land within a cent of a whole euro, where such a change shows.
ARITHMETIC = [
    row("zone2_y_in_double", "11161.27\n", sentence("11161.27", "317.00", "10844.27")),
    row("zone2_anchor_9168", "13036\n", sentence("13036.00", "688.00", "12348.00")),
    row("zone2_unit_10000", "12933\n", sentence("12933.00", "666.00", "12267.00")),
    row("zone2_quadratic_up", "12277\n", sentence("12277.00", "529.00", "11748.00")),
    row("zone2_quadratic_down", "9509.82\n", sentence("9509.82", "49.00", "9460.82")),
    row("zone3_z_in_double", "14675.51\n", sentence("14675.51", "1066.00", "13609.51")),
    row("zone3_anchor_14254", "34862\n", sentence("34862.00", "6823.00", "28039.00")),
    row("zone3_quadratic_up", "53350\n", sentence("53350.00", "13640.00", "39710.00")),
    row("zone3_quadratic_down", "34785\n", sentence("34785.00", "6798.00", "27987.00")),
    row("zone3_base_up", "18460\n", sentence("18460.00", "2011.00", "16449.00")),
    row("zone3_base_down", "39532.22\n", sentence("39532.22", "8406.00", "31126.22")),
    row("zone4_deduction_up", "96876\n", sentence("96876.00", "31907.00", "64969.00")),
    row("zone4_deduction_down", "132214\n", sentence("132214.00", "46748.00", "85466.00")),
    row("zone5_deduction_up", "2867483.74\n", sentence("2867483.74", "1273627.00", "1593856.74")),
    # Measured from 265326 instead, the tax would be 507550.
    row("zone5_reference_form", "1165090.40\n", sentence("1165090.40", "507549.00", "657541.40")),
    row("zone5_deduction_down", "2536610.38\n", sentence("2536610.38", "1124733.00", "1411877.38")),
    # Amounts whose tax lands on a whole euro to the last bit, where a
    # coefficient or an anchor changed in its last bit, up or down, moves
    # the cut. Zone 5's deduction lowered so changes no tax of any amount:
    # the difference rounds as before in every binade.
    row("zone2_anchor_bit_down", "10100.039607749826\n", sentence("10100.04", "138.00", "9962.04")),
    row("zone2_unit_down_linear_up_bit", "13844.227156678575\n", sentence("13844.23", "868.00", "12976.23")),
    row("zone2_quadratic_bit_up", "13582.333035084994\n", sentence("13582.33", "808.00", "12774.33")),
    row("zone2_quadratic_bit_down", "13643.969732366626\n", sentence("13643.97", "823.00", "12820.97")),
    row("zone3_anchor_bit_down", "18413.457532022345\n", sentence("18413.46", "1999.00", "16414.46")),
    row("zone3_quadratic_bit_up", "48325.89044094927\n", sentence("48325.89", "11641.00", "36684.89")),
    row("zone3_quadratic_bit_down", "41452.15794055539\n", sentence("41452.16", "9084.00", "32368.16")),
    row("zone3_linear_bit_up", "54493.28630931878\n", sentence("54493.29", "14110.00", "40383.29")),
    row("zone3_base_bit_up", "20851.1692037069\n", sentence("20851.17", "2640.00", "18211.17")),
    row("zone5_rate_bit_down", "1517694.8444444444\n", sentence("1517694.84", "666222.00", "851472.84")),
    row("zone5_deduction_bit_up", "318541.5111111111\n", sentence("318541.51", "126603.00", "191938.51")),
    # The formulas are evaluated as written, (980.14·y + 1400)·y and
    # (216.16·z + 2397)·z + 965.58. Multiplied out (980.14·y·y + 1400·y,
    # 216.16·z·z + 2397·z + 965.58) or regrouped, they round differently
    # and land on the other side of a whole euro at these amounts.
    row("zone2_order_as_written", "9882.2810761256569\n", sentence("9882.28", "105.00", "9777.28")),
    row("zone3_order_as_written", "14592.640439906372\n", sentence("14592.64", "1047.00", "13545.64")),
]

# An amount with cents between two whole-euro limits takes the next zone,
# which gives the tax that continuity gives, and is not invalid.
BETWEEN_ZONES = [
    row("above_9168", "9168.50\n", sentence("9168.50", "0.00", "9168.50")),
    row("above_14254", "14254.50\n", sentence("14254.50", "965.00", "13289.50")),
    row("above_55960", "55960.50\n", sentence("55960.50", "14722.00", "41238.50")),
    row("above_265326", "265326.50\n", sentence("265326.50", "102656.00", "162670.50")),
]

# Any negative amount gets the invalid-entry line and no sentence, down to
# the smallest; -1, -inf, nan, infinity and a tax beyond 32 bits are rows of
# every calculator (calculators_test.py).
INVALID = [
    row("minus_one_cent", "-0.01\n", invalid),
    row("minus_a_thousandth", "-0.001\n", invalid),
    row("largest_negative_double", "-5e-324\n", invalid),
]

# An amount that is not above 0 gets no answer at all.
NOT_ABOVE_ZERO = [
    row("zero", "0\n", ""),
    row("minus_zero", "-0\n", ""),
]


class tax_sentence(ProgramTest):
    program = "tax-sentence"

    def test_zones(self):
        self.check_rows(ZONES)

    def test_arithmetic(self):
        self.check_rows(ARITHMETIC)

    def test_between_zones(self):
        self.check_rows(BETWEEN_ZONES)

    def test_invalid(self):
        self.check_rows(INVALID)

    def test_not_above_zero(self):
        self.check_rows(NOT_ABOVE_ZERO)


if __name__ == "__main__":
    unittest.main()
